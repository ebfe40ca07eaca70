// What happened, in order: the record the scenario checks and the trace read. Appending is
// thread-safe (analytics events may come from the push client's thread) and cheap: an entry is a
// kind, a short text and the frame it happened in.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class JournalKind : uint8_t {
    Log,        // debug log line
    Error,      // error log line
    Analytics,  // event the analytics client accepted
    AdCall,     // call into the ad SDK
    Url,        // URL opened
    Sound,      // a clip played, in any way (text: clip name)
    Play,       // AudioSource::play (text: clip name; object: the source's object)
    Plugin,     // plug-in bridge call
    Animator,   // animator parameter set (text: "name=value")
    Trigger,    // animator trigger set (text: name)
    Spawn,      // a copy of a template was made (text: template name; object: template id)
    Click,      // button clicked (text: object name)
    Scene,      // scene loaded (text: scene name)
    Event,      // an event field raised (text: its argument)
};

struct JournalEntry {
    JournalKind kind;
    std::string text;
    uint64_t object = 0;  // id of the object concerned, where there is one
    uint64_t frame = 0;
};

class Journal {
public:
    void add(JournalKind kind, std::string text, uint64_t object = 0);
    // Entries from index `from` on, copied under the lock.
    std::vector<JournalEntry> since(size_t from) const;
    size_t size() const;
    void clear();
    // The main thread sets it while other threads add entries.
    void set_frame(uint64_t frame) { frame_.store(frame, std::memory_order_relaxed); }

private:
    mutable std::mutex mutex_;
    std::vector<JournalEntry> entries_;
    std::atomic<uint64_t> frame_{0};
};

// The process's journal (one engine runs at a time).
// The journal of the calling thread: each thread running an engine has its own. A worker thread
// started for an engine binds the engine thread's journal so that what it logs is seen there.
Journal& journal();
class JournalBinding {
public:
    explicit JournalBinding(Journal& j);
    ~JournalBinding();
    JournalBinding(const JournalBinding&) = delete;
    JournalBinding& operator=(const JournalBinding&) = delete;

private:
    Journal* previous_;
};

}  // namespace engine
