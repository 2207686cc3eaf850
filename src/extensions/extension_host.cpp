// The extension-module host: registration, library loading, resolution, string commands, the
// frame step and shutdown. State lives for the whole run; everything runs on the main thread.
//
// The per-type implementation pointers live in the core (service_tables.h), where the service
// sub-tables read them; this host is their only writer. Shutdown clears them before it shuts
// down or deletes anything, so that a sub-table called meanwhile or afterwards (a program
// thread that outlived the shutdown wait) answers its default instead of reaching an
// implementation that is going or gone.
#include "extensions/extension_host.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "base/util/array.h"
#include "base/util/strings.h"
#include "core/api/interface_tables.h"
#include "core/api/root_services.h"
#include "core/api/service_tables.h"
#include "filesystem/virtual_paths.h"
#include "platform/dynamic_library.h"

namespace {

// Keeps two lists: the modules, and the implementations chosen from them. Start-up registers
// modules, initialises them, asks them for one implementation per service type, and publishes each
// winner in the core's slots before initialising it. That order matters, because a module may
// create its implementations only in its own Initialize. The string commands and the frame step
// then walk the same lists, and shutdown takes them down in dependency order: slots,
// implementations, modules.
constexpr const char* kInterfaceExport = "BX_GetExtensionModuleInterface";
constexpr int kPathBufferSize = 512;
constexpr int kDefaultNotificationNumber = 5;

// Owned by the host: shutdown deletes each entry.
BXArray<ExtensionModule*> g_modules;
// Borrowed pointers that the host never deletes. Null never gets in, so the loops call through the
// entries unchecked. The order is that of BXI_ResolveImplementations, and Initialize, Update and
// Shutdown follow it.
BXArray<BaseImplementation*> g_resolved;

// Decimal text as the C library's atoi reads it (leading blanks, a sign, digits up to the
// first other character), clamped to the int range instead of overflowing.
int ParseDecimal(const char* text) {
    // strtoll itself saturates at the 64-bit limits, so longer digit strings clamp too:
    // "99999999999" gives 2147483647, "12abc" gives 12 and "abc" gives 0. The text must not be
    // null.
    const long long value = std::strtoll(text, nullptr, 10);
    if (value > 2147483647LL) return 2147483647;
    // The minimum is written as a subtraction because the literal 2147483648 does not fit an int
    // before the minus sign applies.
    if (value < -2147483647LL - 1) return -2147483647 - 1;
    return static_cast<int>(value);
}

// The first module in list order that offers the type, or null.
BaseImplementation* FindImplementation(int type, ExtensionModule** owner) {
    // With Galaxy and Steam both loaded, the order is simulated, Steam, Galaxy, fallbacks. If the
    // simulated module offers nothing for a type and both libraries do, Steam wins.
    for (int i = 0; i < g_modules.Count(); ++i) {
        if (BaseImplementation* implementation = g_modules[i]->GetImplementation(type)) {
            *owner = g_modules[i];
            return implementation;
        }
    }
    return nullptr;
}

// The cast to T is unchecked, so a module must return an object of the class that belongs to the
// type it was asked for. The log text needs exactly one %s, for the owner's name.
template <typename T>
T* Resolve(int type, const char* log_text, bool as_system) {
    ExtensionModule* owner = nullptr;
    BaseImplementation* winner = FindImplementation(type, &owner);
    if (winner) {
        if (as_system)
            BX_Print(BX_LOG_SYSTEM, log_text, owner->GetName());
        else
            BX_PrintDebug(log_text, owner->GetName());
    }
    BXI_AddResolvedImplementation(winner);
    return static_cast<T*>(winner);
}

// The acquire load pairs with the store in BXI_ResolveImplementations, so whoever sees the pointer
// also sees what was written before it was published. Null means that no module offered the
// service, or that shutdown has begun.
NotificationImplementation* Notifications() {
    return BXI_GetServiceImplementations().notification.load(std::memory_order_acquire);
}

// The caller must have checked that Notifications() is not null.
void SetLocalNotification(const char* argument) {
    char* fields[4];
    for (int i = 0; i < 4; ++i) {
        // Each token is copied before the next is requested, so that all four can be held at once.
        // A missing one stays null and is passed on as null.
        const char* token = BXI_GetTokenTemp(argument, ";", i);
        fields[i] = token ? BXI_DuplicateString(token) : nullptr;
    }
    // "a;b;c;12" gives 12 and "a;b;c" gives the default 5, while "a;b;c;x" gives 0, since the
    // default covers only a missing field.
    const int number = fields[3] ? ParseDecimal(fields[3]) : kDefaultNotificationNumber;
    Notifications()->SetLocalNotification(fields[0], fields[1], fields[2], number);
    // The copies end here, so an implementation must copy any text it keeps beyond the call.
    for (char* field : fields) std::free(field);
}

}  // namespace

const char* BXI_ImplementationTypeName(int type) {
    switch (type) {
    case IMPLEMENTATION_TYPE_NULL: return "Null";
    case IMPLEMENTATION_TYPE_CLOUD: return "Cloud";
    case IMPLEMENTATION_TYPE_LEADERBOARDS: return "Leaderboards";
    case IMPLEMENTATION_TYPE_ACHIEVEMENT: return "Achievement";
    case IMPLEMENTATION_TYPE_SOCIAL: return "Social";
    case IMPLEMENTATION_TYPE_UGC: return "UGC";
    case IMPLEMENTATION_TYPE_NOTIFICATION: return "Notification";
    case IMPLEMENTATION_TYPE_STATISTIC: return "Statistic";
    default: return "Unknown";
    }
}

void BXI_InitializeExtensionModules() {
    BXI_RegisterExtensionModule(BXI_CreateLocalFallbacksModule());
    if (BX_HasFeature("GALAXY")) BXI_LoadExtensionModuleLibrary("addon-galaxy.dll");
    if (BX_HasFeature("KARTRIDGE")) BXI_LoadExtensionModuleLibrary("addon-kartridge.dll");
    if (BX_HasFeature("STEAM")) BXI_LoadExtensionModuleLibrary("addon-steam.dll");
    BXI_RegisterExtensionModule(BXI_CreateSimulatedModule());

    BX_Interface* bx = BXI_GetInterface();
    for (int i = 0; i < g_modules.Count(); ++i) {
        ExtensionModule* module = g_modules[i];
        BX_Print(BX_LOG_SYSTEM, "Initializing extension module '%s'...", module->GetName());
        // A failure is only reported: the module stays listed, is still asked for implementations,
        // and still gets its updates and shutdown.
        if (!module->Initialize(bx)) BX_Popup(BX_LOG_WARNING, "Failed to initialize extension '%s'", module->GetName());
    }

    BXI_ResolveImplementations();
    BX_Print(BX_LOG_SYSTEM, "Initializing resolved implementations inside extensions modules...");
    for (int i = 0; i < g_resolved.Count(); ++i) {
        BaseImplementation* implementation = g_resolved[i];
        BX_Print(BX_LOG_SYSTEM, "Initializing %s implementation '%s'...",
                 BXI_ImplementationTypeName(implementation->GetType()), implementation->GetName());
        implementation->Initialize();
    }
    // Runs after the loop above, so the request reaches an implementation that has already had its
    // Initialize.
    if (NotificationImplementation* notifications = Notifications()) {
        if (BX_HasFeature("REGISTER_FOR_LOCAL_NOTIFICATIONS_ON_LAUNCH")) notifications->RegisterForLocalNotifications();
    }
}

void BXI_LoadExtensionModuleLibrary(const char* file_name) {
    if (!file_name) return;
    BX_PrintDebug("Registering module from file '%s'", file_name);
    char path[kPathBufferSize];
    std::snprintf(path, sizeof path, "res://%s", file_name);
    BXString native;
    BX_ConvertStaticPathToNativeOSPath(native, path);

    BXDynamicLibrary* library = BXI_LoadDynamicLibrary(native.text);
    if (!library) {
        BX_Popup(BX_LOG_WARNING, "Unable to load module '%s'.", file_name);
    } else {
        auto get_interface = reinterpret_cast<BX_GetExtensionModuleInterfaceFunction>(
            BXI_GetDynamicLibrarySymbol(library, kInterfaceExport));
        if (!get_interface) {
            BX_Popup(BX_LOG_WARNING, "Unable to get module '%s' interface '%s'.", file_name, kInterfaceExport);
            // Unloading is possible here because no object from the library exists yet.
            BXI_FreeDynamicLibrary(library);
        } else if (ExtensionModule* module = get_interface()) {
            // No other method of the module is called until its version has matched.
            const int version = module->GetInterfaceVersion();
            if (version == 1) {
                BXI_RegisterExtensionModule(module);
                return;
            }
            // The module's code stays mapped: its object is neither used nor deleted.
            BX_Popup(BX_LOG_WARNING, "Module '%s' interface version mismatch. (%d != %d)", file_name, version, 1);
            return;
        } else {
            BX_Popup(BX_LOG_WARNING, "Call to module '%s' interface '%s' returned null.", file_name, kInterfaceExport);
            BXI_FreeDynamicLibrary(library);
        }
    }
    BX_Popup(BX_LOG_WARNING, "Unable to load module '%s' interface.", file_name);
}

void BXI_RegisterExtensionModule(ExtensionModule* module) {
    if (!module) return;
    BX_PrintDebug("Registering extension module '%s'.", module->GetName());
    // Duplicates are not detected. A module registered twice would be updated twice per frame and
    // deleted twice at shutdown.
    g_modules.InsertAt(0, module);
}

void BXI_ResolveImplementations() {
    BX_Print(BX_LOG_SYSTEM, "Resolving implementations inside extensions modules...");
    g_resolved.Clear();
    BXServiceImplementations& services = BXI_GetServiceImplementations();
    services.cloud.store(Resolve<CloudImplementation>(IMPLEMENTATION_TYPE_CLOUD,
                                                      "Using Cloud implementation from module '%s'", true));
    // Without the feature no module is asked: the slot is null and nothing joins g_resolved, so an
    // implementation that a module does hold gets no Initialize, Update or Shutdown from the host.
    services.leaderboards.store(
        BX_HasFeature("LEADERBOARDS")
            ? Resolve<LeaderboardsImplementation>(IMPLEMENTATION_TYPE_LEADERBOARDS,
                                                  "Using Leaderboards implementation from module '%s'", false)
            : nullptr);
    services.achievement.store(
        BX_HasFeature("ACHIEVEMENTS")
            ? Resolve<AchievementImplementation>(IMPLEMENTATION_TYPE_ACHIEVEMENT,
                                                 "Using Achievements implementation from module '%s'", false)
            : nullptr);
    services.statistic.store(Resolve<StatisticImplementation>(
        IMPLEMENTATION_TYPE_STATISTIC, "Using Statistic implementation from module '%s'", false));
    services.social.store(Resolve<SocialImplementation>(IMPLEMENTATION_TYPE_SOCIAL,
                                                        "Using Social implementation from module '%s'", false));
    services.ugc.store(
        Resolve<UGCImplementation>(IMPLEMENTATION_TYPE_UGC, "Using UGC implementation from module '%s'", false));
    services.notification.store(Resolve<NotificationImplementation>(
        IMPLEMENTATION_TYPE_NOTIFICATION, "Using Notification implementation from module '%s'", false));
}

void BXI_AddResolvedImplementation(BaseImplementation* implementation) {
    if (implementation) g_resolved.Push(implementation);
}

const char* BXI_CallExtensionFunction(const char* command, const char* argument) {
    if (command && Notifications()) {
        if (BXI_IsSameString(command, "SetLocalNotification"))
            SetLocalNotification(argument);
        else if (BXI_IsSameString(command, "RemoveAllLocalNotifications"))
            Notifications()->RemoveAllLocalNotifications();
    }
    // The modules are asked even when a notification command was handled above, and also for a
    // null command. The first non-null answer ends the walk.
    for (int i = 0; i < g_modules.Count(); ++i)
        if (const char* answer = g_modules[i]->CallFunction(command, argument)) return answer;
    return nullptr;
}

void BXI_RunExtensionModuleFrame(float* time_step) {
    for (int i = 0; i < g_modules.Count(); ++i) {
        // One pausing module is enough. The zero is written back to the caller, and since the
        // updates start only after this loop, modules listed before the pausing one get 0 as well.
        if (g_modules[i]->IsPausingProgram()) {
            *time_step = 0.0f;
            break;
        }
    }
    for (int i = 0; i < g_modules.Count(); ++i) g_modules[i]->Update(*time_step);
    for (int i = 0; i < g_resolved.Count(); ++i) g_resolved[i]->Update();
}

void BXI_ShutdownExtensionModules() {
    BXServiceImplementations& services = BXI_GetServiceImplementations();
    services.cloud.store(nullptr);
    services.leaderboards.store(nullptr);
    services.achievement.store(nullptr);
    services.statistic.store(nullptr);
    services.social.store(nullptr);
    services.ugc.store(nullptr);
    services.notification.store(nullptr);
    // Implementations go first because a module's Shutdown may delete them, as Local Fallbacks
    // does with its leaderboards; after the next loop these pointers may dangle.
    for (int i = 0; i < g_resolved.Count(); ++i) g_resolved[i]->Shutdown();
    for (int i = 0; i < g_modules.Count(); ++i) g_modules[i]->Shutdown();
    // A separate loop, so that every module has finished its Shutdown before the first one is
    // deleted.
    for (int i = 0; i < g_modules.Count(); ++i) delete g_modules[i];
    g_modules.Clear();
    g_resolved.Clear();
}

int BXI_GetExtensionModuleCount() { return g_modules.Count(); }

// Index 0 is the module registered last. The pointer stays the host's and is valid only until
// shutdown.
ExtensionModule* BXI_GetExtensionModule(int index) {
    return index >= 0 && index < g_modules.Count() ? g_modules[index] : nullptr;
}
