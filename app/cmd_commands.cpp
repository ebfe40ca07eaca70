// `roboshift commands` and `roboshift classes [CLASS]`: what scenarios and scene files can name.
#include <algorithm>
#include <iostream>
#include <memory>

#include "app/command.h"
#include "engine/api.h"
#include "engine/scenario/reference.h"
#include "engine/scenario/suggest.h"
#include "engine/scenario/values.h"

namespace {

// A class as `classes` shows it: fields with type and default, operations with their
// arguments, class-level values with their current value.
void describe_class(const engine::ClassInfo& ci, std::ostream& out) {
    out << ci.name;
    // Just the direct base is named; its own bases and fields are not followed from here.
    if (ci.base) out << " : " << ci.base->name;
    if (!ci.create) out << " (abstract)";
    out << "\n";
    // A live instance supplies the defaults shown for the fields. It stays null for an abstract
    // class, which has no create, and when creation throws a std::exception; the fields are then
    // still listed, just without defaults.
    std::unique_ptr<engine::Component> sample;
    try {
        if (ci.create) sample = ci.create();
    } catch (const std::exception&) {
    }
    for (const engine::FieldInfo& f : ci.fields) {
        out << "  field " << f.name << ": " << f.type.name();
        if (f.type.enum_names) {
            out << " (";
            for (size_t i = 0; i < f.type.enum_names->size(); ++i) out << (i ? "|" : "") << (*f.type.enum_names)[i];
            out << ")";
        }
        if (f.read_only) out << " (read-only)";
        // The getter runs code of the class, so it may throw; the exception is swallowed here, and
        // the newline after this block still ends the line, so the remaining fields are printed as
        // usual.
        if (sample && !f.read_only && !f.event) {
            try {
                out << " = " << scenario::show(f.get(*sample), &f.type);
            } catch (const std::exception&) {
            }
        }
        out << "\n";
    }
    for (const engine::OpInfo& op : ci.ops) {
        out << "  " << (op.is_static ? "class-level operation " : "operation ") << op.name << "(";
        for (size_t i = 0; i < op.params.size(); ++i) out << (i ? ", " : "") << op.params[i].name();
        out << ")" << (op.has_result ? " -> value" : "") << "\n";
    }
    for (const engine::StaticFieldInfo& s : ci.statics) {
        // Cuts the name after its first dot: "Player.count" is shown as "count". A name with no
        // dot is shown whole, because find returns npos and npos + 1 wraps round to 0.
        out << "  class-level " << s.name.substr(s.name.find('.') + 1) << ": " << s.type.name() << " = "
            << scenario::show(s.initial, &s.type) << "\n";
    }
}

}  // namespace

static app::CommandRegistrar reg_commands("commands", [](CLI::App& root, app::CommonOptions&) {
    auto* cmd = root.add_subcommand("commands", "Print the scenario language's reference (Markdown)");
    cmd->callback([] {
        std::cout << scenario::command_reference();
        // Success also leaves by throwing the status. The flush comes first so that output which
        // could not be delivered, to a full disk for instance, gives 2 and not 0.
        throw app::ExitStatus{std::cout.flush() ? 0 : 2};
    });
});

static app::CommandRegistrar reg_classes("classes", [](CLI::App& root, app::CommonOptions&) {
    // Parsing writes the class name here and the callback reads it later, after this lambda has
    // returned; the callback's copy of the pointer keeps the string alive.
    auto name = std::make_shared<std::string>();
    auto* cmd = root.add_subcommand("classes", "List every reflected class with its fields, operations and "
                                               "class-level values, or one class");
    cmd->add_option("CLASS", *name, "Only this class")->type_name("CLASS");
    cmd->callback([name] {
        const auto& classes = engine::Registry::get().classes();
        std::vector<const engine::ClassInfo*> sorted;
        for (auto& c : classes) sorted.push_back(c.get());
        // Sorts borrowed pointers, so the registry keeps its own order while the listing and the
        // candidates for the suggestion come out by name.
        std::sort(sorted.begin(), sorted.end(), [](auto* a, auto* b) { return a->name < b->name; });
        // No CLASS argument leaves the name empty, which selects the full listing.
        if (!name->empty()) {
            const engine::ClassInfo* ci = engine::Registry::get().find(*name);
            if (!ci) {
                std::vector<std::string> known;
                for (auto* c : sorted) known.push_back(c->name);
                std::cerr << "roboshift classes: unknown class \"" << *name << "\"" << scenario::did_you_mean(*name, known)
                          << "\n";
                throw app::ExitStatus{1};
            }
            describe_class(*ci, std::cout);
        } else {
            for (auto* c : sorted) describe_class(*c, std::cout);
        }
        throw app::ExitStatus{std::cout.flush() ? 0 : 2};
    });
});
