// The extension-module host: start-up with the built-in modules and module libraries, the
// library loader's failure paths, resolution, string commands, the frame step and shutdown.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "base/util/strings.h"
#include "core/api/interface_tables.h"
#include "core/api/service_tables.h"
#include "devtools/devtools_internal.h"
#include "support/host_test_env.h"
#include "recording_services.h"

namespace {

// The names come in list order, which is the order the host goes through its modules. They are
// copied into strings, so the result stays usable after the modules have been deleted.
std::vector<std::string> ModuleNames() {
    std::vector<std::string> names;
    for (int i = 0; i < BXI_GetExtensionModuleCount(); ++i) names.push_back(BXI_GetExtensionModule(i)->GetName());
    return names;
}

using ExtensionHost = ExtensionHostTest;

TEST_F(ExtensionHost, WithoutFeaturesOnlyTheBuiltInModulesRunAndNothingIsResolved) {
    BXI_InitializeExtensionModules();
    // The reverse of the registration order in the log: 'Local Fallbacks' is registered first, and
    // 'Simulation' is then put in front of it.
    EXPECT_EQ(ModuleNames(), (std::vector<std::string>{"Simulation", "Local Fallbacks"}));
    EXPECT_TRUE(InOrder({"Registering extension module 'Local Fallbacks'.", "Registering extension module 'Simulation'.",
                         "Initializing extension module 'Simulation'...",
                         "Initializing extension module 'Local Fallbacks'...",
                         "Resolving implementations inside extensions modules...",
                         "Initializing resolved implementations inside extensions modules..."}));
    // No line starts a choice of implementation, although the resolving step itself ran and was
    // logged.
    EXPECT_TRUE(LinesWith("Using ").empty());
    EXPECT_TRUE(LinesWith("Registering module from file").empty());
    // A reference to the host's live pointers, not a snapshot. Each load() reads the value of that
    // moment, which lets other tests keep one reference across resolving and shutdown.
    const BXServiceImplementations& services = BXI_GetServiceImplementations();
    EXPECT_EQ(services.cloud.load(), nullptr);
    EXPECT_EQ(services.notification.load(), nullptr);
    BXI_ShutdownExtensionModules();
    EXPECT_EQ(BXI_GetExtensionModuleCount(), 0);
}

TEST_F(ExtensionHost, LibrariesThatCannotServeAreReportedAndLeftOut) {
    // A format string: the %s is filled with the file name of the row inside the loop. Three of
    // the four failures end with this second popup.
    const char* const rest = "Unable to load module '%s' interface.";
    const struct {
        const char* file;
        std::vector<std::string> popups;
    } cases[] = {
        {"addon-missing.dll", {"Unable to load module 'addon-missing.dll'.", rest}},
        {"test-no-export.dll",
         {"Unable to get module 'test-no-export.dll' interface 'BX_GetExtensionModuleInterface'.", rest}},
        {"test-null.dll", {"Call to module 'test-null.dll' interface 'BX_GetExtensionModuleInterface' returned null.", rest}},
        // The mismatch ends the load: no second popup.
        {"test-version2.dll", {"Module 'test-version2.dll' interface version mismatch. (2 != 1)"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        recorder_.Clear();
        BXI_LoadExtensionModuleLibrary(c.file);
        std::vector<std::string> expected;
        for (const std::string& popup : c.popups) {
            char text[256];
            // The popup text itself serves as the format. Texts without a %s come out unchanged,
            // since printf-style functions ignore surplus arguments.
            std::snprintf(text, sizeof text, popup.c_str(), c.file);
            expected.push_back(std::string("[POPUP] ") + text);
        }
        // The complete list is compared, so an additional popup fails the row just as a missing
        // one does.
        EXPECT_EQ(LinesWith("[POPUP]"), expected);
        // The file is announced before it is known whether it can serve, so this line appears once
        // even for a library that fails to load.
        EXPECT_EQ(LinesWith("Registering module from file '" + std::string(c.file) + "'").size(), 1u);
        EXPECT_EQ(BXI_GetExtensionModuleCount(), 0);
    }
    // A feature naming a library that is not there: start-up goes on with the others.
    BXI_FileSystemState().roots[SCHEME_RES].Set(Root(SCHEME_USER).c_str());
    SetFeatures("STEAM");
    recorder_.Clear();
    BXI_InitializeExtensionModules();
    EXPECT_EQ(LinesWith("[POPUP]"), (std::vector<std::string>{"[POPUP] Unable to load module 'addon-steam.dll'.",
                                                               "[POPUP] Unable to load module 'addon-steam.dll' interface."}));
    EXPECT_EQ(ModuleNames(), (std::vector<std::string>{"Simulation", "Local Fallbacks"}));
}

// Every registration goes to the front; a module whose Initialize fails stays and is treated
// like the others; every Shutdown comes before the first module is deleted.
TEST_F(ExtensionHost, LoadedModulesRunInReverseLoadOrderFromStartUpToShutdown) {
    // The order of the words does not matter: the log below shows Galaxy, Kartridge and Steam
    // loaded in that order, although Kartridge is named first. The last word makes Kartridge's
    // Initialize fail.
    SetFeatures("KARTRIDGE GALAXY STEAM KARTRIDGE_INIT_FAILS");
    BXI_InitializeExtensionModules();
    // Registered as Local Fallbacks, Galaxy, Kartridge, Steam, Simulation, with each one put in
    // front of the earlier ones, so the list reads backwards. Kartridge keeps its place despite
    // its failed start.
    EXPECT_EQ(ModuleNames(), (std::vector<std::string>{"Simulation", "Steam", "Kartridge", "Galaxy", "Local Fallbacks"}));
    EXPECT_TRUE(InOrder({"Registering module from file 'addon-galaxy.dll'", "Registering extension module 'Galaxy'.",
                         "Registering module from file 'addon-kartridge.dll'",
                         "Registering module from file 'addon-steam.dll'", "Registering extension module 'Simulation'.",
                         "Initializing extension module 'Simulation'...", "Initializing extension module 'Steam'...",
                         "module Steam: Initialize", "Initializing extension module 'Kartridge'...",
                         "module Kartridge: Initialize", "[POPUP] Failed to initialize extension 'Kartridge'",
                         "Initializing extension module 'Galaxy'...", "module Galaxy: Initialize",
                         "Initializing extension module 'Local Fallbacks'...",
                         "Resolving implementations inside extensions modules..."}));
    // The failed Initialize is reported once, and none of the other modules raises a popup.
    EXPECT_EQ(LinesWith("[POPUP]").size(), 1u);

    float step = 0.25f;
    // The step goes in by pointer because the host may set it to 0 for the caller. Nobody pauses
    // here, so it comes back as 0.25.
    BXI_RunExtensionModuleFrame(&step);
    EXPECT_FLOAT_EQ(step, 0.25f);
    // The pause question goes round all the modules before the first Update, since its answer
    // decides the step that every Update receives.
    EXPECT_TRUE(InOrder({"module Steam: IsPausingProgram", "module Kartridge: IsPausingProgram",
                         "module Galaxy: IsPausingProgram", "module Steam: Update 0.250000",
                         "module Kartridge: Update 0.250000", "module Galaxy: Update 0.250000"}));

    BXI_ShutdownExtensionModules();
    EXPECT_TRUE(InOrder({"module Steam: Shutdown", "module Kartridge: Shutdown", "module Galaxy: Shutdown",
                         "module Steam: deleted", "module Kartridge: deleted", "module Galaxy: deleted"}));
    EXPECT_EQ(BXI_GetExtensionModuleCount(), 0);
    // The libraries stay loaded: a second run of the host loads and registers them again.
    recorder_.Clear();
    BXI_InitializeExtensionModules();
    // The two built-in modules and the three libraries again. Had the first run left anything in
    // the list, there would be more than five.
    EXPECT_EQ(BXI_GetExtensionModuleCount(), 5);
}

// The first pausing module ends the question; every module still gets Update, with 0.
TEST_F(ExtensionHost, APausingModuleStopsTheQuestionAndEveryModuleUpdatesWithZero) {
    SetFeatures("KARTRIDGE GALAXY STEAM KARTRIDGE_PAUSES GALAXY_PAUSES");
    BXI_InitializeExtensionModules();
    // LinesWith searches the whole log, so the start-up lines are removed before the frame is run.
    recorder_.Clear();
    float step = 0.5f;
    BXI_RunExtensionModuleFrame(&step);
    EXPECT_EQ(step, 0.0f);
    // Steam is asked and does not pause, Kartridge pauses, and Galaxy is not asked although its
    // own pause feature is set.
    EXPECT_EQ(LinesWith("IsPausingProgram"),
              (std::vector<std::string>{"module Steam: IsPausingProgram", "module Kartridge: IsPausingProgram"}));
    EXPECT_EQ(LinesWith(": Update"), (std::vector<std::string>{"module Steam: Update 0.000000",
                                                               "module Kartridge: Update 0.000000",
                                                               "module Galaxy: Update 0.000000"}));
}

// In-process modules registered directly: resolution order, feature conditions, the resolved
// list's order for Initialize, Update and Shutdown, and the pointers cleared at shutdown.
TEST_F(ExtensionHost, ResolutionTakesTheFirstOfferInModuleOrderUnderTheFeatureConditions) {
    // The implementations are locals and stay owned by the test, while the modules below are
    // created with new because the host deletes them. The locals must outlive the shutdown, which
    // still calls into them.
    Cloud cloud("cloud");
    Boards boards_front("boards_front"), boards_back("boards_back");
    Achievements achievements("achievements");
    Statistics statistic("statistic");
    Social social("social");
    Ugc ugc("ugc");
    Notifications notification("notification");
    auto* back = new RecordingModule("Back");
    // The index is the implementation type;
    // CommandsGoToTheNotificationsFirstThenToTheFirstModuleThatAnswers fills the same array by its
    // named constant. The numbers do not give the resolution order: statistics has 8 but is
    // resolved between achievements and social.
    back->offered[1] = &cloud;
    back->offered[2] = &boards_back;
    back->offered[3] = &achievements;
    back->offered[5] = &social;
    back->offered[6] = &ugc;
    back->offered[7] = &notification;
    back->offered[8] = &statistic;
    auto* front = new RecordingModule("Front");
    // Both modules offer leaderboards. Front is registered last and therefore stands first, so its
    // offer wins, and boards_back must not turn up in any later log or call.
    front->offered[2] = &boards_front;
    BXI_RegisterExtensionModule(back);
    BXI_RegisterExtensionModule(front);

    const BXServiceImplementations& services = BXI_GetServiceImplementations();
    // The first pass runs without features. Cloud is taken regardless, while leaderboards and
    // achievements stay null although they are offered.
    BXI_ResolveImplementations();
    // The pointer has the interface type and the object a derived one, so both are compared as
    // plain addresses. This holds as long as the interface is the first base of the class.
    EXPECT_EQ(static_cast<void*>(services.cloud.load()), static_cast<void*>(&cloud));
    EXPECT_EQ(services.leaderboards.load(), nullptr);  // no LEADERBOARDS
    EXPECT_EQ(services.achievement.load(), nullptr);   // no ACHIEVEMENTS
    EXPECT_EQ(LinesWith("Using Leaderboards").size(), 0u);

    // The first two features admit leaderboards and achievements. The third has no part in
    // resolving; it causes the "Register" call at the end of start-up.
    SetFeatures("LEADERBOARDS ACHIEVEMENTS REGISTER_FOR_LOCAL_NOTIFICATIONS_ON_LAUNCH");
    recorder_.Clear();
    // Resolving may be repeated: the second pass chooses Cloud again and adds what the features
    // now allow.
    BXI_ResolveImplementations();
    EXPECT_EQ(static_cast<void*>(services.leaderboards.load()), static_cast<void*>(&boards_front));
    EXPECT_EQ(static_cast<void*>(services.achievement.load()), static_cast<void*>(&achievements));
    EXPECT_EQ(static_cast<void*>(services.notification.load()), static_cast<void*>(&notification));
    // The whole log is compared, so each type is reported once and a second offer of leaderboards
    // is not mentioned.
    EXPECT_EQ(Lines(), (std::vector<std::string>{"Resolving implementations inside extensions modules...",
                                                 "Using Cloud implementation from module 'Back'",
                                                 "Using Leaderboards implementation from module 'Front'",
                                                 "Using Achievements implementation from module 'Back'",
                                                 "Using Statistic implementation from module 'Back'",
                                                 "Using Social implementation from module 'Back'",
                                                 "Using UGC implementation from module 'Back'",
                                                 "Using Notification implementation from module 'Back'"}));

    // Start-up puts the built-in modules around them and initialises the resolved list in
    // resolution order; the notification registration follows its feature.
    recorder_.Clear();
    g_calls.clear();
    BXI_InitializeExtensionModules();
    EXPECT_TRUE(InOrder({"Initializing resolved implementations inside extensions modules...",
                         "Initializing Cloud implementation 'cloud'...",
                         "Initializing Leaderboards implementation 'boards_front'...",
                         "Initializing Achievement implementation 'achievements'...",
                         "Initializing Statistic implementation 'statistic'...",
                         "Initializing Social implementation 'social'...", "Initializing UGC implementation 'ugc'...",
                         "Initializing Notification implementation 'notification'..."}));
    // The resolution order, used below for the expected Initialize, Update and Shutdown calls
    // alike. A change in the order of resolving therefore shows up in all three.
    const std::vector<std::string> order = {"cloud", "boards_front", "achievements", "statistic",
                                            "social", "ugc",          "notification"};
    // The modules are initialised before the implementations they offer. The built-in modules
    // write nothing to g_calls, so they are missing from this list although they run.
    std::vector<std::string> expected = {"Front.Initialize", "Back.Initialize"};
    for (const std::string& name : order) expected.push_back(name + ".Initialize");
    // The registration follows the last Initialize, when the notification implementation is ready
    // to take it.
    expected.push_back("Register");
    EXPECT_EQ(g_calls, expected);

    g_calls.clear();
    float step = 0.1f;
    BXI_RunExtensionModuleFrame(&step);
    BXI_ShutdownExtensionModules();
    // In a frame the modules' Update calls come first and those of the implementations after them.
    expected = {"Front.IsPausingProgram", "Back.IsPausingProgram", "Front.Update 0.100000", "Back.Update 0.100000"};
    for (const std::string& name : order) expected.push_back(name + ".Update");
    // At shutdown the implementations go before the modules that offered them, and no module is
    // deleted until both groups have been shut down.
    for (const std::string& name : order) expected.push_back(name + ".Shutdown");
    for (const char* call : {"Front.Shutdown", "Back.Shutdown", "Front.delete", "Back.delete"}) expected.push_back(call);
    EXPECT_EQ(g_calls, expected);

    // Nothing reaches the implementations once their modules are gone.
    EXPECT_EQ(services.cloud.load(), nullptr);
    EXPECT_EQ(services.leaderboards.load(), nullptr);
    EXPECT_EQ(services.notification.load(), nullptr);
    g_calls.clear();
    // The public functions and the frame step stay callable after the shutdown. They have to cope
    // with null service pointers and an empty module list, without touching the objects that still
    // exist in this test.
    BX_Interface* bx = BXI_GetInterface();
    EXPECT_FALSE(bx->notifications->BX_Notifications_IsAvailable());
    bx->notifications->BX_Notifications_RemoveAllLocalNotifications();
    float after = 0.1f;
    BXI_RunExtensionModuleFrame(&after);
    // With no notification implementation and no modules, nobody is left to answer, so the result
    // is null.
    EXPECT_EQ(BXI_CallExtensionFunction("RemoveAllLocalNotifications", nullptr), nullptr);
    EXPECT_TRUE(g_calls.empty());
}

// A program thread that outlived the shutdown wait reads the service pointers at any moment:
// they must be null before any implementation shuts down and before any module is deleted.
TEST_F(ExtensionHost, ShutdownClearsTheServicePointersBeforeShuttingDownOrDeletingAnything) {
    // Counts the service pointers that are set at the moment of the call. The watchers below run
    // it inside Shutdown and the destructor, so the recorded text shows the state at that point
    // and not at the end of the test.
    auto pointers = [] {
        const BXServiceImplementations& s = BXI_GetServiceImplementations();
        const void* all[] = {s.cloud.load(),  s.leaderboards.load(), s.achievement.load(), s.statistic.load(),
                             s.social.load(), s.ugc.load(),          s.notification.load()};
        int set = 0;
        // The comparison adds 1 for a pointer that is set and 0 for null.
        for (const void* p : all) set += p != nullptr;
        return " with " + std::to_string(set) + " set";
    };
    struct WatchedCloud : Cloud {
        // Has to be assigned before the host shuts down, because calling an empty std::function
        // throws.
        std::function<std::string()> watch;
        using Cloud::Cloud;
        void Shutdown() override { Call("cloud.Shutdown" + watch()); }
    };
    struct WatchedModule : RecordingModule {
        std::function<std::string()> watch;
        using RecordingModule::RecordingModule;
        void Shutdown() override { Call("Social.Shutdown" + watch()); }
        // Runs before the destructor of RecordingModule, which adds an entry of its own. That is
        // why the expected list ends with two deletions.
        ~WatchedModule() override { Call("Social.delete" + watch()); }
    };
    WatchedCloud cloud("cloud");
    cloud.watch = pointers;
    // The names differ by one letter's case in the record: "social" is this implementation and
    // "Social" the module that offers it.
    Social social("social");
    auto* module = new WatchedModule("Social");
    module->watch = pointers;
    module->offered[1] = &cloud;
    module->offered[5] = &social;
    BXI_RegisterExtensionModule(module);
    BXI_ResolveImplementations();
    // Makes sure that there is something to clear. Without it, the "0 set" entries would also
    // appear if nothing had ever been resolved.
    ASSERT_EQ(pointers(), " with 2 set");

    g_calls.clear();
    BXI_ShutdownExtensionModules();
    // The first entry already shows 0, so all the pointers are cleared before the first
    // implementation is shut down and not one after another. The cloud goes before social, then
    // the module, and the deletion comes last.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"cloud.Shutdown with 0 set", "social.Shutdown",
                                                 "Social.Shutdown with 0 set", "Social.delete with 0 set",
                                                 "Social.delete"}));
}

TEST_F(ExtensionHost, CommandsGoToTheNotificationsFirstThenToTheFirstModuleThatAnswers) {
    Notifications notification("n");
    auto* back = new RecordingModule("Back");
    back->answer = "back";
    // The offer has no effect until BXI_ResolveImplementations is called further down, so the
    // first half of the test runs with the notifications merely on offer.
    back->offered[IMPLEMENTATION_TYPE_NOTIFICATION] = &notification;
    auto* front = new RecordingModule("Front");
    BXI_RegisterExtensionModule(back);
    BXI_RegisterExtensionModule(front);

    // Without a resolved notification implementation the texts are plain commands.
    EXPECT_STREQ(BXI_CallExtensionFunction("SetLocalNotification", "a;b;c"), "back");
    // Front is asked first and returns null, which passes the command on to Back with its name and
    // argument unchanged.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"Front.CallFunction SetLocalNotification a;b;c",
                                                 "Back.CallFunction SetLocalNotification a;b;c"}));
    front->answer = "front";
    g_calls.clear();
    EXPECT_STREQ(BXI_CallExtensionFunction("Anything", nullptr), "front");
    // Once Front answers, Back is not asked at all.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"Front.CallFunction Anything <null>"}));
    // Silences Front again, so that the cases below reach Back and show the complete path.
    front->answer = nullptr;

    // This test sets no feature: the notification implementation is resolved from the offer alone.
    BXI_ResolveImplementations();
    // The fields are title, body, sound and a number. A missing number becomes 5 and one that
    // cannot be read becomes 0. In "  -7 minutes" the leading blanks are skipped and reading stops
    // after -7. Missing texts arrive as null rather than empty.
    const struct {
        const char* command;
        const char* argument;
        const char* call;
    } cases[] = {
        {"SetLocalNotification", "Title;Body;Sound", "SetLocal Title Body Sound 5"},
        {"SetLocalNotification", "t;b;s;42", "SetLocal t b s 42"},
        {"SetLocalNotification", "t;b;s;  -7 minutes", "SetLocal t b s -7"},
        {"SetLocalNotification", "t;b;s;x", "SetLocal t b s 0"},
        // Beyond the int range the number is clamped, not wrapped.
        {"SetLocalNotification", "t;b;s;99999999999", "SetLocal t b s 2147483647"},
        {"SetLocalNotification", "only", "SetLocal only <null> <null> 5"},
        {"RemoveAllLocalNotifications", "", "RemoveAll"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.argument);
        g_calls.clear();
        // Handled, yet still offered to the modules.
        EXPECT_STREQ(BXI_CallExtensionFunction(c.command, c.argument), "back");
        // One call to the notifications and one to each of the two modules. The test stops here if
        // the number differs, as the lines below index into the list.
        ASSERT_EQ(g_calls.size(), 3u);
        EXPECT_EQ(g_calls[0], c.call);
        // rfind with position 0 tests whether the text begins with the given words. The argument
        // behind the command name is not compared.
        EXPECT_EQ(g_calls[1].rfind("Front.CallFunction " + std::string(c.command), 0), 0u);
    }
}

// The "GameCenter" platform call sees the resolved achievements and leaderboards: nothing
// without them, and the sub-commands only while the implementation is available.
class RecordingAchievements : public AchievementImplementation {
public:
    int GetType() override { return IMPLEMENTATION_TYPE_ACHIEVEMENT; }
    const char* GetName() override { return "achievements"; }
    bool IsAvailable() override { return available; }
    void UnlockAchievement(int player, const char* id) override {
        g_calls.push_back("Unlock " + std::to_string(player) + " " + (id ? id : "<null>"));
    }
    void SetAchievementProgress(int, const char*, int) override {}
    bool CanShowAchievements() override { return false; }
    void ShowAchievements(int) override {}
    void SetStatInt(const char*, int) override {}
    int GetStatInt(const char*) override { return 0; }
    bool available = true;
};

TEST_F(ExtensionHost, GameCenterCallsReachTheResolvedAchievements) {
    SetFeatures("GAME_CENTER ACHIEVEMENTS");
    // Drops any services set earlier, so the answers below depend on what the host resolves.
    BXI_SetGameCenterServices(nullptr);
    // Both features are set, but no achievements have been resolved yet, so the features alone do
    // not make the call answer.
    EXPECT_EQ(BXI_CallFunction("GameCenter", "IsAvailable"), nullptr);

    RecordingAchievements achievements;
    auto* module = new RecordingModule("Module");
    module->offered[IMPLEMENTATION_TYPE_ACHIEVEMENT] = &achievements;
    BXI_RegisterExtensionModule(module);
    BXI_ResolveImplementations();
    g_calls.clear();
    EXPECT_STREQ(BXI_CallFunction("GameCenter", "IsAvailable"), "YES");
    EXPECT_STREQ(BXI_CallFunction("GameCenter", "UnlockAchievement,first"), "OK");
    achievements.available = false;
    // "IsAvailable" asks whether an implementation is resolved and not whether it can be used at
    // the moment, so it stays "YES". The unlocking command below does check the availability and
    // answers null.
    EXPECT_STREQ(BXI_CallFunction("GameCenter", "IsAvailable"), "YES");
    EXPECT_EQ(BXI_CallFunction("GameCenter", "UnlockAchievement,second"), nullptr);
    std::vector<std::string> unlocks;
    // g_calls also receives the entries of the recording module, so the unlocking calls are picked
    // out by the start of their text. "second" must be missing from them.
    for (const std::string& call : g_calls)
        if (call.rfind("Unlock", 0) == 0) unlocks.push_back(call);
    EXPECT_EQ(unlocks, (std::vector<std::string>{"Unlock 0 first"}));
}

}  // namespace

namespace {

// The built-in modules' leaderboards, as start-up resolves them from the features.
TEST_F(ExtensionHost, BuiltInLeaderboardsAreResolvedFromTheFeatures) {
    // In the second row both built-in modules offer leaderboards, and Simulation wins because it
    // stands before Local Fallbacks in the module list. In the third row the offer is there but
    // LEADERBOARDS is not, so nothing is resolved.
    const struct {
        const char* features;
        const char* module;          // the module whose leaderboards win; null: none resolved
        const char* implementation;  // their name in the log
    } cases[] = {
        {"LEADERBOARDS LOCAL_LEADERBOARDS", "Local Fallbacks", "LocalDatabase"},
        {"LEADERBOARDS LOCAL_LEADERBOARDS SIMULATED_LEADERBOARDS", "Simulation", "Simulated"},
        {"LOCAL_LEADERBOARDS", nullptr, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.features);
        SetFeatures(c.features);
        // The log is not cleared between the rows. Remembering its length lets the row cut off the
        // earlier lines, which would otherwise satisfy a search for this row's messages.
        const size_t first_line = Lines().size();
        BXI_InitializeExtensionModules();
        std::vector<std::string> lines = Lines();
        lines.erase(lines.begin(), lines.begin() + static_cast<long>(first_line));
        // Holds the lines by reference, so it searches the shortened list of this row.
        auto has = [&lines](const std::string& text) {
            for (const std::string& line : lines)
                if (line.find(text) != std::string::npos) return true;
            return false;
        };
        // Read before the shutdown at the end of the row, which sets the pointer back to null.
        LeaderboardsImplementation* resolved = BXI_GetServiceImplementations().leaderboards.load();
        if (c.module) {
            // Stops the test on a null pointer, which the next line would dereference.
            ASSERT_NE(resolved, nullptr);
            EXPECT_STREQ(resolved->GetName(), c.implementation);
            EXPECT_TRUE(has(std::string("Using Leaderboards implementation from module '") + c.module + "'"));
            EXPECT_TRUE(has(std::string("Initializing Leaderboards implementation '") + c.implementation + "'..."));
        } else {
            EXPECT_EQ(resolved, nullptr);
            EXPECT_FALSE(has("Using Leaderboards implementation"));
        }
        // The local leaderboards made without LEADERBOARDS are freed by their module's shutdown
        // (the leak check of the sanitizer build holds this).
        BXI_ShutdownExtensionModules();
    }
}

}  // namespace
