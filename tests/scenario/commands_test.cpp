// The commands of the language on the Runner scene: what each does, and what its failures say.
#include <filesystem>

#include "tests/scenario/support.h"

namespace {

using scenario_test::Case;

// A case holds a name and a script. Where two more values follow, the script must fail: the number
// is the script line that fails, counted from 1, and the text is part of its message.
TEST(ScenarioCommands, ScenesLoadByNameIndexAndGameRequest) {
    // Runner has build index 0 and Second has 1. A load command acts at once, but a load requested
    // by the game waits: straight after the call the scene is still Runner, and one frame later it
    // is index 1.
    const Case cases[] = {
        {"by name", "load Runner\nexpect scene Runner\nexpect scene 0"},
        {"by index", "load 1\nexpect scene Second\nexpect text Marker \"second\""},
        {"requested by the game, at the end of a frame",
         "load Runner\ncall Probe Probe.LoadSecond\nexpect scene Runner\nframes 1\nexpect scene 1"},
        {"wrong scene", "load Runner\nexpect scene Second", 2, "scene: expected \"Second\", found \"Runner\" (build index 0)"},
        {"missing file", "load Nowhere", 1, "cannot load scene Nowhere: Nowhere.json: cannot be read"},
        {"index out of range", "load 9", 1, "no scene has build index 9"},
    };
    for (const Case& c : cases) scenario_test::check(c);
}

// Commands that wait turn seconds into frames at the scenario's rate. With fps 30, a wait of 2
// runs 60 frames, and the load's frame makes 61 updates; the default rate gives 61 for a wait of
// 1.
TEST(ScenarioCommands, TimeMovesByFramesAndWaits) {
    // The delayed call shows the two clocks apart. At time scale 0.5, 1.5 real seconds are 0.75
    // game seconds and the count is still 1; another 0.3 game seconds reach 1.05 and the count
    // becomes 2. With time stopped, wait-game would never end, hence its limit of 60 real seconds.
    // A scale of 100 is still accepted.
    const Case cases[] = {
        // The load's own frame is the first update.
        {"frames", "load Runner\nframes 4\nexpect field Probe Probe.updates == 5"},
        {"wait in real seconds", "fps 30\nload Runner\nwait 2\nexpect field Probe Probe.updates == 61"},
        {"wait counts real time while the game is paused",
         "load Runner\ntimescale 0\nwait 1\nexpect field Probe Probe.updates == 61\nexpect timescale == 0"},
        {"a delayed call waits for game time",
         "load Runner\ncall Probe Probe.Later\ntimescale 0.5\nwait 1.5\nexpect field Probe Probe.count == 1\n"
         "wait-game 0.3\nexpect field Probe Probe.count == 2\nexpect log \"bumped\" 1"},
        {"an asset needs a name", "asset write \"\" \"text\"", 1, "not the name of a packaged file"},
        {"an asset needs a name to be removed", "asset remove .", 1, "not the name of a packaged file"},
        {"a wait of NaN seconds fails rather than running no frame", "load Runner\nwait nan", 2,
         "not a number of seconds"},
        {"wait-game gives up when game time stands still",
         "load Runner\ntimescale 0\nwait-game 1", 3, "game time stood still for 60 s of real time"},
        {"timescale check", "load Runner\ntimescale 2\nexpect timescale > 1.5\nexpect timescale < 1", 4,
         "time scale: expected < 1, found 2"},
        // Beyond 100 a frame would hold more fixed steps than any run gets through.
        {"timescale out of range", "load Runner\ntimescale 100\nframes 1\ntimescale 1e38", 4,
         "timescale 1e38: expected a time scale from 0 to 100"},
    };
    for (const Case& c : cases) scenario_test::check(c);
}

// A click, press or release is only noted by its command and handled by the next frame. The count
// therefore stays 1 after the click and turns 6 a frame later. On the pad a press adds 10 and a
// release 100, so 111 means one of each.
TEST(ScenarioCommands, ClicksAndPointerActInTheNextFrame) {
    // A control that cannot be used fails on the click line itself, not a frame later, and the
    // message gives the reason: its own inactivity, an inactive parent, not interactable,
    // disabled, or no Button at all. A script that clicks a hidden button therefore cannot pass
    // unnoticed.
    const Case cases[] = {
        {"click", "load Runner\nclick Canvas/btn_ok\nexpect field Probe Probe.count == 1\nframes 1\n"
                  "expect field Probe Probe.count == 6\nexpect log \"added 5\" 1"},
        {"press and release",
         "load Runner\npress Pad\nframes 1\nexpect field Probe Probe.count == 11\nrelease Pad\nframes 1\n"
         "expect field Probe Probe.count == 111"},
        {"inactive button", "load Runner\nclick btn_hidden", 2, "cannot click btn_hidden: it is inactive"},
        {"inactive parent", "load Runner\nclick Panel/btn_inner", 2, "a parent of it is inactive"},
        {"not interactable", "load Runner\nclick btn_locked", 2, "its Button is not interactable"},
        {"disabled", "load Runner\nclick btn_off", 2, "its Button is disabled"},
        {"no button", "load Runner\nclick Title", 2, "Title has no Button"},
        {"interactable check", "load Runner\nexpect interactable btn_ok true\nexpect interactable btn_locked true", 3,
         "btn_locked interactable: expected true, found false"},
    };
    for (const Case& c : cases) scenario_test::check(c);
}

// Held input stays in force over frames until it is let go, so the scripts check both the held
// state and the state after release.
TEST(ScenarioCommands, KeysAndJoysticks) {
    // At 2 units a second, one second of holding brings Hero to x = 2, and a further second after
    // the release leaves it there. The tolerance of 0.05 allows for a frame more or less. A
    // joystick-event calls the handler at once, so its value can be read without running a frame.
    const Case cases[] = {
        {"key held from the next frame",
         "load Runner\nkey down Escape\nexpect field Probe Probe.escape_held == false\nframes 1\n"
         "expect field Probe Probe.escape_held == true\nkey up Escape\nframes 1\nexpect field Probe Probe.escape_held == false"},
        // Hero faces +x; the joystick moves it along its forward axis at 2 units a second.
        {"joystick held, then released",
         "load Runner\njoystick stick 0 1\nwait 1\nexpect position Hero 2 0 0 0.05\nexpect field Probe Probe.joy_h == 0\n"
         "joystick stick release\nwait 1\nexpect position Hero 2 0 0 0.05"},
        {"joystick event without a control", "load Runner\njoystick-event stick move 0.5 0\nexpect field Probe Probe.joy_h == 0.5"},
        {"unknown joystick", "load Runner\njoystick nobody 1 0", 2, "no VirtualJoystick named \"nobody\""},
    };
    for (const Case& c : cases) scenario_test::check(c);
}

// With two names the first is the object and the second is Class.operation; with one name the
// operation belongs to the class and needs no loaded scene. Calls act at once, so the following
// line already sees their effect.
TEST(ScenarioCommands, CallsWithArgumentsResultsAndClassLevelOperations) {
    // Arguments are converted to the types the operation declares: Hero/Hand becomes an object,
    // quoted words become one string, and "many" is refused as a whole number. Messages count
    // arguments from 1. The number of arguments must match, so Sum with a single one fails.
    const Case cases[] = {
        {"one argument", "load Runner\ncall Probe Probe.Add 4\nexpect field Probe Probe.count == 5"},
        {"several arguments and a result", "load Runner\nexpect call Probe Probe.Sum 2 3 == 5"},
        {"an object argument given as a path",
         "load Runner\ncall Probe Probe.Follow Hero/Hand\nexpect field Probe Probe.target == Hand"},
        {"a string argument", "load Runner\ncall Probe Probe.Retitle \"New title\"\nexpect text Canvas/Title \"New title\""},
        {"class-level call and result",
         "call Probe.ResetTotal\nexpect call Probe.Twice 4 == 8\nexpect call Probe.Twice 4 > 7"},
        {"bool result", "load Runner\nexpect call Probe Probe.Flagged == false"},
        {"wrong result", "load Runner\nexpect call Probe Probe.Sum 2 3 == 6", 2,
         "Probe Probe.Sum 2 3: expected 6, found 5"},
        {"argument count", "load Runner\ncall Probe Probe.Sum 1", 2, "Probe.Sum takes 2 argument(s), got 1"},
        {"bad argument", "load Runner\ncall Probe Probe.Add many", 2, "Probe.Add argument 1: \"many\" is not a whole number"},
        {"unknown operation", "load Runner\ncall Probe Probe.Fly", 2, "Probe has no operation \"Fly\""},
        {"instance operation called on the class", "call Probe.Add 1", 1, "Probe.Add is not a class-level operation"},
        {"unknown class", "load Runner\ncall Probe Robot.Fly", 2, "unknown class \"Robot\""},
    };
    for (const Case& c : cases) scenario_test::check(c);
}

// An error thrown inside a callback does not end the run by itself: the engine logs it and the
// scenario then fails at the command that was running. After "allow errors" such lines are
// ordinary journal entries, which the script can count.
TEST(ScenarioCommands, AnEscapedErrorFailsUnlessAllowed) {
    const Case cases[] = {
        {"from an operation", "load Runner\ncall Probe Probe.Boom", 2,
         "an error escaped a callback: Error in Probe.Boom on Probe: boom"},
        {"from an update, at the frame it happened",
         "load Runner\nset Probe Probe.fail_in_update true\nmark\nwait 1", 4,
         "an error escaped a callback: Error in Probe.update on Probe: update went wrong"},
        {"allowed", "allow errors\nload Runner\ncall Probe Probe.Boom\nset Probe Probe.fail_in_update true\nframes 2\n"
                    "expect error-log \"Error in Probe.Boom on Probe: boom\" 1\nexpect error-log-prefix \"Error in Probe.update\" 2"},
    };
    for (const Case& c : cases) scenario_test::check(c);
}

// Values are written and compared as text in the form of the field's own type: enums by name,
// vectors as comma-separated numbers, objects by their name, components by the path of their
// object. List indices start at 0, so numbers[2] is the third element.
TEST(ScenarioCommands, FieldsOfEveryKind) {
    // Writing numbers[1] turns 1,2,3 into 1,9,3 and leaves the other elements alone. A path such
    // as Probe:Probe.caption follows the reference held in that field, so the text is read from
    // Box/Item/Label once the field points there. In the vector case y is off by 0.1, twice the
    // allowed 0.05. Less-than works on the label, but is refused for a bool.
    const Case cases[] = {
        {"scene values", "load Runner\nexpect field Probe Probe.count == 1\nexpect field Probe Probe.speed == 2.5\n"
                         "expect field Probe Probe.label == start\nexpect field Probe Probe.mode == busy\n"
                         "expect field Probe Probe.target == Hero\nexpect field Probe Probe.caption == Canvas/Title\n"
                         "expect field Probe Probe.beep == beep\nexpect field Probe Probe.numbers[2] == 3\n"
                         "expect field Probe Probe.items[0] == Hero\nexpect vector Probe Probe.offset 0,1,0\n"
                         "expect field Canvas Canvas.sorting_order >= 2\nexpect vector Bar Image.color 1,0,0,0.5"},
        {"set and read back",
         "load Runner\nset Probe Probe.count 7\nset Probe Probe.speed 0.1\nset Probe Probe.flag true\n"
         "set Probe Probe.offset 1,2.5,-3\nset Probe Probe.tint 1,1,1,0.5\nset Probe Probe.mode calm\n"
         "set Probe Probe.target none\nset Probe Probe.beep click\nset Probe Probe.numbers[1] 9\n"
         "set Probe Probe.items \"Foot,Hero/Hand\"\nset Probe Probe.caption Box/Item/Label\n"
         "expect field Probe Probe.count == 7\nexpect field Probe Probe.speed == 0.1\nexpect field Probe Probe.flag == true\n"
         "expect vector Probe Probe.offset 1,2.5,-3\nexpect vector Probe Probe.tint 1,1,1,0.5\n"
         "expect field Probe Probe.mode != busy\nexpect field Probe Probe.target == none\n"
         "expect field Probe Probe.beep == click\nexpect field Probe Probe.numbers == 1,9,3\n"
         "expect field Probe Probe.items[1] == Hand\nexpect text Probe:Probe.caption boxed"},
        {"engine components by their names",
         "load Runner\nset Canvas/Title Text.text Hi\nexpect text Canvas/Title Hi\nset Bar Image.fill_amount 0.75\n"
         "expect fill Bar == 0.75\nexpect fill Bar > 0.5\nset Stick VirtualJoystick.vertical_mode lift\n"
         "expect field Stick VirtualJoystick.vertical_mode == lift\nexpect field Stick VirtualJoystick.bound == Hero\n"
         "expect field Speaker AudioSource.clip == music\nexpect field Speaker AudioSource.is_playing == false\n"
         "expect field btn_off Button.enabled == false"},
        {"wrong value", "load Runner\nexpect field Probe Probe.speed == 3", 2, "Probe's Probe.speed: expected 3, found 2.5"},
        {"enum shown by name", "load Runner\nexpect field Probe Probe.mode == calm", 2, "expected calm, found busy"},
        {"wrong text", "load Runner\nexpect text Canvas/Title \"Hello\"", 2,
         "Canvas/Title's text: expected \"Hello\", found \"Welcome\""},
        {"fill", "load Runner\nexpect fill Bar >= 0.5", 2, "Bar's fill: expected >= 0.5, found 0.25"},
        {"vector outside the tolerance", "load Runner\nexpect vector Probe Probe.offset 0,1.1,0 0.05", 2,
         "expected 0,1.1,0 (within 0.05), found 0,1,0"},
        {"unknown field", "load Runner\nset Probe Probe.cnt 1", 2, "Probe has no field \"cnt\""},
        {"unknown class", "load Runner\nexpect field Probe Prob.count == 1", 2, "unknown class \"Prob\""},
        {"not on the object", "load Runner\nexpect field Hero Probe.count == 1", 2, "Hero has no Probe"},
        {"bad value", "load Runner\nset Probe Probe.count lots", 2, "\"lots\" is not a whole number"},
        {"bad enum", "load Runner\nset Probe Probe.mode angry", 2, "\"angry\" is not one of calm, busy"},
        {"read-only", "load Runner\nset Speaker AudioSource.is_playing true", 2, "is_playing is read-only"},
        {"index out of range", "load Runner\nset Probe Probe.numbers[3] 1", 2, "numbers[3] is out of range"},
        {"reference to a missing component", "load Runner\nset Probe Probe.caption Hero", 2, "Hero has no Text"},
        {"ordering of texts", "load Runner\nexpect field Probe Probe.label < zzz\nexpect field Probe Probe.flag < true", 3,
         "< compares numbers and texts only"},
    };
    for (const Case& c : cases) scenario_test::check(c);
}

// These checks run as separate scenarios in a fixed order: the second one can only show that
// values are reset because the first has changed them.
TEST(ScenarioCommands, ClassLevelValuesStartAtTheirInitialValues) {
    // The values are set before the scene loads and are still in force afterwards, so loading a
    // scene does not reset them.
    scenario_test::check({"set", "static set Probe.total 9\nstatic set Probe.greeting hi\nexpect static Probe.total == 9\n"
                                 "load Runner\ncall Probe Probe.Greet\nexpect log \"hi from Probe\""});
    // A new scenario starts as the application starts.
    scenario_test::check({"reset", "expect static Probe.total == 0\nexpect static Probe.greeting == hello"});
    // No scene is loaded here: class-level names are checked against the class alone.
    scenario_test::check({"unknown", "expect static Probe.sum == 0", 1, "Probe has no class-level value \"sum\""});
    scenario_test::check({"same value",
                          "load Runner\ncall Probe Probe.Add 2\nexpect same Probe Probe.numbers[1] static Probe.total\n"
                          "expect same Probe Probe.count static Probe.total",
                          4, "expected the same value, found 3 and 2"});
}

// A restart drops what lives in the running application, namely the scene, class-level values and
// remembered objects. It keeps what lies outside it: saved settings, the platform, presets and the
// journal.
TEST(ScenarioCommands, RestartStartsTheApplicationAgainOnTheSameDataFolder) {
    const std::string before = "load Runner\ncall Probe Probe.Add 4\nprefs set Tank1 int 3\nplatform android\nrestart\n";
    // After the restart the count is 1 and not 5, because the scene is loaded afresh. The SDK case
    // passes true to the second Initialise and expects true to be kept, so the first run's false
    // must no longer hold. A restart as the very first command is allowed, and values set after it
    // survive the load.
    const Case cases[] = {
        {"values back, settings and facts kept",
         before + "expect static Probe.total == 0\nexpect prefs Tank1 == 3\nload Runner\n"
                  "expect field Probe Probe.count == 1\nexpect call Services ServiceProbe.PlatformName == Android"},
        {"no scene loaded", before + "expect scene Runner", 6, "found no scene"},
        // The journal is the scenario's record: the first run's lines are still there.
        {"the journal and its mark stay", "load Runner\nmark\ncall Probe Probe.Add 2\nrestart\nexpect log \"added 2\" 1"},
        {"the SDK's first initialise acts again",
         "load Runner\ncall Services ServiceProbe.Initialise false\nrestart\nload Runner\n"
         "call Services ServiceProbe.Initialise true\nexpect call Services ServiceProbe.KeptConsent == true"},
        {"presets stay", "preset Probe.speed 9\nload Runner\nrestart\nload Runner\nexpect field Probe Probe.speed == 9"},
        // A remembered object of the first run is gone, even where the new run has one like it.
        {"remembered objects are gone", "load Runner\nremember hero Probe Probe.target\nrestart\nload Runner\n"
                                        "expect exists Hero true\nexpect exists @hero false"},
        {"errors of the new run are caught", "load Runner\nrestart\nload Runner\ncall Probe Probe.Boom", 4,
         "an error escaped a callback"},
        {"before the start it changes nothing", "restart\nstatic set Probe.total 2\nload Runner\nexpect static Probe.total == 2"},
    };
    for (const Case& c : cases) scenario_test::check(c);
}

// Poses are given and read in world space, whatever the parent's rotation. "Active" reads an
// object's own switch, while "visible" also needs its parents to be active.
TEST(ScenarioCommands, PosesActivationAndObjects) {
    // Angles are compared modulo 360, so 270 matches -90 and 720 matches 0. A destroyed object
    // exists until the end of the next frame, then vanishes from path and tag lookups together.
    // Spawn counts include children: two crates of two objects give 4, and destroying one leaves
    // 2. Two copies of Hero with Hand and Foot give 6.
    const Case cases[] = {
        {"scene pose", "load Runner\nexpect position Probe 1 2 3\nexpect euler Hero 0 90 0\nexpect coord Hero/Hand z < -0.9"},
        {"move and rotate in world space",
         "load Runner\nrotate Hero 0 -90 0\nexpect euler Hero 0 270 0\nexpect euler Hero 360 -90 720\n"
         "move Hero/Hand 5 0 0\nexpect position Hero/Hand 5 0 0\nexpect coord Hero/Hand x == 5"},
        {"position off", "load Runner\nexpect position Probe 1 2 3.5 0.1", 2, "Probe position: expected 1,2,3.5 (within 0.1), found 1,2,3"},
        {"activation", "load Runner\nexpect active Panel false\nexpect visible Panel/btn_inner false\n"
                       "expect active Panel/btn_inner true\nactivate Panel\nexpect visible Panel/btn_inner true\n"
                       "deactivate Canvas\nexpect active Canvas/Title true\nexpect visible Canvas/Title false"},
        {"enabling", "load Runner\nexpect enabled btn_off Button false\nenable btn_off Button\nclick btn_off\n"
                     "disable Probe Probe\nexpect enabled Probe Probe false"},
        {"visible check", "load Runner\nexpect visible Panel true", 2, "Panel visible: expected true, found false"},
        {"spawn, add, tag, destroy",
         "load Runner\nspawn Thing\nadd Thing Text\nset Thing Text.text made\nexpect text Thing made\ntag Thing new\n"
         "expect exists #new true\nspawn Kid Thing\nexpect exists Thing/Kid true\ndestroy Thing\nexpect exists Thing true\n"
         "frames 1\nexpect exists Thing false\nexpect exists #new false"},
        {"an added behaviour wakes at once",
         "load Runner\nspawn P\nadd P Probe\nframes 2\nexpect field P Probe.updates == 2"},
        {"add what cannot be added", "load Runner\nadd Hero Transform", 2, "Transform cannot be added to an object"},
        {"spawned copies", "load Runner\ncall Probe Probe.SpawnCrate\ncall Probe Probe.SpawnCrate\n"
                           "expect spawned Crate == 4\nexpect spawned Crate/Lid > 3\ndestroy Crate\nframes 1\nexpect spawned Crate == 3", 8,
         "objects spawned from Crate: expected 3, found 2"},
        // Any object can be copied, and its copies are counted: a copy of Hero is Hero, Hand and Foot.
        {"spawned from a scene object",
         "load Runner\nexpect spawned Hero == 0\ncall Probe Probe.CopyTarget\ncall Probe Probe.CopyTarget\n"
         "expect spawned Hero == 6\nexpect spawned Hero/Hand == 0\nexpect spawned Crate == 0\nexpect spawned Hero == 5", 8,
         "objects spawned from Hero: expected 5, found 6"},
    };
    for (const Case& c : cases) scenario_test::check(c);
}

// These commands arrange values ahead of the code that reads them, or keep values for later lines.
TEST(ScenarioCommands, PresetsRandomRememberAndAssets) {
    // A preset replaces the scene's own 2.5 before the behaviour wakes. Queued random numbers are
    // handed out in the order given. A remembered object stays reachable after the field that led
    // to it is set to none, and a path can continue from it, as in @hero/Hand; a remembered number
    // can be used wherever a value is expected.
    const Case cases[] = {
        {"preset before awake", "preset Probe.speed 9\nload Runner\nexpect field Probe Probe.speed == 9"},
        {"random next", "load Runner\nrandom next 42 7\nexpect call Probe Probe.Roll == 42\nexpect call Probe Probe.Roll == 7"},
        {"seed", "seed 5\nload Runner\nremember a Probe Probe.count\nexpect call Probe Probe.Roll >= 0"},
        {"remember a target",
         "load Runner\nremember hero Probe Probe.target\nremember n Probe Probe.numbers[2]\nset Probe Probe.target none\n"
         "set Probe Probe.target @hero\nexpect field Probe Probe.target == Hero\nexpect exists @hero/Hand true\n"
         "set Probe Probe.count @n\nexpect field Probe Probe.count == @n\nexpect field Probe Probe.count == 3"},
    };
    for (const Case& c : cases) scenario_test::check(c);
    // The last line is meant to fail: its message then shows what the placeholder became, a path
    // that depends on the machine and so cannot be written into the script.
    scenario::Outcome r = scenario_test::run("load Runner\nset Probe Probe.label ${assets}/x.txt\nexpect field Probe Probe.label == y");
    // The path is normalised here so that it is compared in the same form as the one put into the
    // script.
    std::string assets = std::filesystem::weakly_canonical(RS_TEST_DATA).string();
    EXPECT_NE(r.message.find("found \"" + assets + "/x.txt\""), std::string::npos) << r.message;
}

// Checks look only at entries after the latest mark, or at the whole run where there is none. A
// number asks for exactly that many entries, zero asks for none, and no number asks for at least
// one.
TEST(ScenarioCommands, JournalChecksSinceTheMark) {
    // Order needs the entries in the given sequence but allows others between them: "added 1" and
    // "added 2" still match with the beep in the middle. A sound can be found by clip, by the
    // object that made it or by the field holding the clip. A play check is narrower: Probe's beep
    // counts as a sound of Probe, yet not as a play of it.
    const Case cases[] = {
        {"counts and prefixes",
         "load Runner\ncall Probe Probe.Add 1\nmark\ncall Probe Probe.Add 2\ncall Probe Probe.Add 2\n"
         "expect log \"added 2\" 2\nexpect log \"added 2\"\nexpect log \"added 1\" 0\nexpect no-log \"added 1\"\n"
         "expect log-prefix added 2"},
        {"at least once", "load Runner\nmark\nexpect log \"added 2\"", 3, "log line \"added 2\": expected at least once since the mark, found none"},
        {"exact count", "load Runner\ncall Probe Probe.Add 2\nexpect log \"added 2\" 2", 3, "expected 2 times since the mark, found once"},
        {"no-log", "load Runner\ncall Probe Probe.Add 2\nexpect no-log \"added 2\"", 3, "expected none since the mark, found once"},
        {"order holds", "load Runner\ncall Probe Probe.Add 1\ncall Probe Probe.PlayBeep\ncall Probe Probe.Add 2\n"
                        "expect order \"log:added 1\" sound:beep \"log:added 2\"\nexpect order \"log:added 1\" \"log:added 2\""},
        {"order broken", "load Runner\ncall Probe Probe.Add 1\ncall Probe Probe.Add 2\nexpect order \"log:added 2\" \"log:added 1\"", 4,
         "order: expected log:added 1 after log:added 2, found it only before"},
        {"sounds by clip, by source and by clip field",
         "load Runner\nmark\ncall Probe Probe.PlayBeep\ncall Speaker AudioSource.play\nexpect sound beep 1\n"
         "expect sound Probe 1\nexpect sound Probe:Probe.beep 1\nexpect sound music 1\nexpect play Speaker 1\nexpect play Probe 0"},
        {"sound missing", "load Runner\nexpect sound thunder", 2, "sound \"thunder\": expected at least once since the mark, found none"},
        {"animator", "load Runner\nmark\ncall Probe Probe.Animate\nexpect animator Hero run true\nexpect animator Hero speed 1.5\n"
                     "expect animator Hero gear 2\nexpect trigger Hero jump 1\nexpect trigger Hero land 0"},
        {"animator value", "load Runner\ncall Probe Probe.Animate\nexpect animator Hero gear 3", 3, "Hero's animator \"gear\": expected 3, found 2"},
        {"animator parameter", "load Runner\nexpect animator Hero fly true", 2, "Hero's Animator has no parameter \"fly\""},
    };
    for (const Case& c : cases) scenario_test::check(c);
}

// The commands deliver contacts without moving bodies together, so the handlers can be tested
// without setting up a real collision.
TEST(ScenarioCommands, ContactsGoThroughThePhysicsDispatch) {
    // The four kinds add up to 1111, one in each decimal place, so a missing or doubled contact
    // shows in its own digit. Once Hero is inactive a further collision must leave the number as
    // it is.
    scenario_test::check({"each kind", "load Runner\ncollide Probe Hero\ntrigger Hero Probe\nparticle Probe Hero\n"
                                       "collide-2d Hero Probe\nexpect field Probe Probe.contacts == 1111\n"
                                       "deactivate Hero\ncollide Probe Hero\nexpect field Probe Probe.contacts == 1111"});
}

// Settings can be written and read before a scene is loaded. A missing one is reported as absent,
// which is different from a wrong value.
TEST(ScenarioCommands, SettingsThroughTheLanguage) {
    // The order of the cases matters a little: "prefs wrong" leaves Tank1 at 2, and the case after
    // it expects absent, so a data folder shared between scenarios would make it fail. In the last
    // but one case the setting 1 equals the count the scene starts with.
    const Case cases[] = {
        {"prefs", "prefs set Tank1 int 2\nprefs set name string \"a b\"\nprefs set v float 0.5\nexpect prefs Tank1 == 2\n"
                  "expect prefs Tank1 > 1\nexpect prefs name == \"a b\"\nexpect prefs v == 0.5\nprefs delete Tank1\n"
                  "expect prefs Tank1 absent\nprefs clear\nexpect prefs name absent"},
        {"a fresh data folder each time", "expect prefs Tank1 absent"},
        {"prefs wrong", "prefs set Tank1 int 2\nexpect prefs Tank1 == 3", 2, "prefs Tank1: expected 3, found 2"},
        {"prefs absent", "expect prefs Tank1 == 3", 1, "prefs Tank1: expected == 3, found absent"},
        {"prefs value", "prefs set Tank1 int two", 1, "\"two\" is not a value of type int"},
        {"same as a setting", "load Runner\nprefs set c int 1\nexpect same prefs c Probe Probe.count"},
        {"an unknown event field", "load Runner\nexpect event Probe Probe.changed \"x\" 1", 2, "Probe has no field \"changed\""},
    };
    for (const Case& c : cases) scenario_test::check(c);
}

// The platform services are simulated and record each request in the journal, so a script can
// check what the game asked for and in which order, across different services.
TEST(ScenarioCommands, SimulatedServicesDoAsTold) {
    const Case cases[] = {
        {"application facts", "platform android\npackage com.example\nload Runner\n"
                              "expect call Services ServiceProbe.PlatformName == Android\n"
                              "expect call Services ServiceProbe.Package == com.example\n"
                              "expect call Services ServiceProbe.RateUrl == market://details?id=com.example\n"
                              "platform desktop\nexpect call Services ServiceProbe.PlatformName == Desktop"},
        {"URLs, analytics, ad calls and plug-ins in order",
         "platform android\nload Runner\nmark\ncall Services ServiceProbe.OpenUrl https://example.com/a\n"
         "call Services ServiceProbe.Track level_1\ncall Services ServiceProbe.ShowBanner 3\ncall Services ServiceProbe.Mail\n"
         "expect url https://example.com/a 1\nexpect url-prefix https:\nexpect analytics level_1 1\n"
         "expect analytics-prefix level_\nexpect ad-call \"show_banner 3\"\nexpect ad-call-prefix show_\nexpect banner 3\n"
         "expect plugin instance 1\nexpect plugin \"sendEmail \\\"a\\\" \\\"b\\\" \\\"c\\\" \\\"d\\\"\"\n"
         "expect order url:https://example.com/a analytics:level_1 \"ad:show_banner 3\" plugin:instance"},
        {"rewarded videos and events", "load Runner\nexpect call Services ServiceProbe.RewardedReady 3 == false\n"
                                       "ad ready rewarded 3 yes\nexpect call Services ServiceProbe.RewardedReady 3 == true\n"
                                       "ad event onRewardedVideoAdCompleted\nexpect field Services ServiceProbe.rewards == 1"},
        {"failure modes", "allow errors\nload Runner\nad fail on\nanalytics fail on\nurl fail on\nmark\n"
                          "call Services ServiceProbe.ShowBanner 3\ncall Services ServiceProbe.Track e\n"
                          "call Services ServiceProbe.OpenUrl https://x\nexpect banner none\nexpect analytics e 0\nexpect url https://x 0\n"
                          "expect error-log \"Error in ServiceProbe.ShowBanner on Services: simulated ad SDK failure in show_banner\"\n"
                          "expect error-log \"Error in ServiceProbe.Track on Services: simulated analytics failure\""},
        {"a failing service call is an escaped error", "load Runner\nurl fail on\ncall Services ServiceProbe.OpenUrl https://x", 3,
         "an error escaped a callback: Error in ServiceProbe.OpenUrl on Services"},
        {"packaged files for this run", "load Runner\nasset write notes/a.txt \"hello there\"\n"
                                        "expect call Services ServiceProbe.ReadAsset notes/a.txt == \"hello there\"\n"
                                        "asset remove notes/a.txt\n"
                                        "expect call Services ServiceProbe.ReadAsset notes/a.txt == \"file not found: notes/a.txt\""},
        {"push", "load Runner\npush token abc\nexpect field Services ServiceProbe.token == abc\n"
                 "push message fcm tapped link=https://x k=v\nexpect field Services ServiceProbe.message == \"fcm {link: https://x, k: v} tapped\""},
        {"quit", "load Runner\nexpect quit", 2, "quit: expected the application to have quit"},
        {"quit requested", "load Runner\ncall Services ServiceProbe.Quit\nexpect quit"},
        {"unknown ad event", "load Runner\nad event onSomething", 2, "onSomething"},
    };
    for (const Case& c : cases) scenario_test::check(c);
}

}  // namespace

// Raises of an event field are recorded with their text, so a script can count them even when
// nothing else in the scene changes.
TEST(ScenarioCommands, EventFieldsCountTheirRaisesSinceTheMark) {
    using scenario_test::Case;
    // Each raw string starts its first command directly after the opening bracket, because a line
    // break there would shift the reported line numbers by one. In the mark case the same text is
    // raised twice, and only the raise after the mark counts, giving 1 and not 2.
    const Case cases[] = {
        {"raised once, and its bound call got the text", R"(load Runner
call Probe Probe.Report "won 5"
expect event Probe Probe.on_report "won 5" 1
expect text Canvas/Title "won 5"
expect event Probe Probe.on_report "won 6" 0
)"},
        {"the mark hides earlier raises", R"(load Runner
call Probe Probe.Report "a"
mark
call Probe Probe.Report "a"
expect event Probe Probe.on_report "a" 1
)"},
        {"a count that does not match fails", R"(load Runner
expect event Probe Probe.on_report "a"
)", 2, "at least once"},
        {"a field that is not an event", R"(load Runner
expect event Probe Probe.count "a"
)", 2, "not an event field"},
    };
    for (const auto& c : cases) scenario_test::check(c);
}

// The outcome says how long the run would have lasted live: the real time the engine counted.
TEST(ScenarioCommands, TheOutcomeCarriesTheRealTimePlayed) {
    // The last second is played at time scale 0, so the result tells real time from game time:
    // 91/30 is about 3.03 s, while game time would stop at 61/30, about 2.03 s.
    const scenario::Outcome o = scenario_test::run("fps 30\nload Runner\nwait 2\ntimescale 0\nwait 1");
    // A run that fails stops early, so its played time would mean nothing; the test ends here with
    // the run's own message.
    ASSERT_TRUE(o.passed) << o.message;
    EXPECT_NEAR(o.played, 91.0 / 30, 1e-9);  // the load's frame, then 60 and 30 frames
}
