// The contract between the host and its extension modules: the module and service
// implementation classes and the service interfaces. This header is compiled into the host
// programs and into every module library, so the order of the virtual operations and their
// argument lists never change: a module built apart from the host calls and is called through
// these slots.
//
// Rules:
// - A module library exports BX_GetExtensionModuleInterface (no arguments, answers its
//   ExtensionModule); the host deletes the module through its virtual destructor at shutdown.
// - A module reaches the host only through the BX_Interface table that Initialize receives.
//   Memory the host frees later (texts and arrays inside posted events) comes from that
//   table's BX_AllocateMemory.
// - The host never deletes an implementation: each module deletes its own.
// - Every operation named here is called on the main thread.
#pragma once

#include <cstdint>

#include "braxo/braxo.h"

// The service kinds; there is no type 4.
enum ImplementationType : int32_t {
    IMPLEMENTATION_TYPE_NULL = 0,
    IMPLEMENTATION_TYPE_CLOUD = 1,
    IMPLEMENTATION_TYPE_LEADERBOARDS = 2,
    IMPLEMENTATION_TYPE_ACHIEVEMENT = 3,
    IMPLEMENTATION_TYPE_SOCIAL = 5,
    IMPLEMENTATION_TYPE_UGC = 6,
    IMPLEMENTATION_TYPE_NOTIFICATION = 7,
    IMPLEMENTATION_TYPE_STATISTIC = 8,
};

// Score request filters.
enum LeaderboardFilter : int32_t { LEADERBOARD_FILTER_GLOBAL = 0, LEADERBOARD_FILTER_FRIENDS = 1 };

class BaseImplementation {
public:
    virtual ~BaseImplementation() = default;
    virtual int GetType() = 0;
    virtual const char* GetName() = 0;
    virtual bool Initialize() { return true; }  // the host ignores the answer
    virtual void Shutdown() {}
    virtual void Update() {}
    virtual bool IsAvailable() { return true; }
};

class ExtensionModule {
public:
    virtual ~ExtensionModule() = default;
    virtual int GetInterfaceVersion() { return 1; }
    virtual const char* GetName() = 0;
    virtual bool Initialize(BX_Interface* bx) = 0;
    virtual void Shutdown() = 0;
    virtual bool IsPausingProgram() { return false; }
    virtual void Update(float seconds) = 0;
    virtual const char* CallFunction(const char* command, const char* argument) {
        (void)command;
        (void)argument;
        return nullptr;
    }
    virtual BaseImplementation* GetImplementation(int type) = 0;
};

class CloudImplementation : public BaseImplementation {
public:
    virtual void WriteFile(const char* name, const void* data, int size) = 0;
    // A buffer made with BX_CreateDataBuffer, or null when the file is missing; the caller
    // frees it with BX_FreeDataBuffer.
    virtual BX_DataBuffer* ReadFile(const char* name) = 0;
    virtual void DeleteFile(const char* name) = 0;
};

class LeaderboardsImplementation : public BaseImplementation {
public:
    virtual void SubmitScore(int local_player, LeaderboardScore score, const char* category) = 0;
    // False: no BX_EVENT_LEADERBOARD_SCORES will follow.
    virtual bool RequestScores(int first_rank, int count, int filter, const char* category) = 0;
    virtual bool RequestScoresAroundUserRank(int local_player, int count, const char* category) = 0;
    virtual const char* GetPlayerId(int local_player) = 0;
    virtual bool ReservedQueryA() = 0;
    virtual void ReservedCommand(const char* text) = 0;
    virtual void Login(int local_player) = 0;
    virtual int GetLoginState(int local_player) = 0;  // 0 not logged in, 2 logged in
    virtual bool ReservedQueryB() = 0;
    virtual void ShowLeaderboards(int local_player, const char* category) = 0;
    virtual int ReservedNumber() = 0;
};

class AchievementImplementation : public BaseImplementation {
public:
    virtual void UnlockAchievement(int local_player, const char* achievement_id) = 0;
    virtual void SetAchievementProgress(int local_player, const char* achievement_id, int progress) = 0;
    virtual bool CanShowAchievements() = 0;
    virtual void ShowAchievements(int local_player) = 0;
    virtual void SetStatInt(const char* name, int value) = 0;
    virtual int GetStatInt(const char* name) = 0;
};

class SocialImplementation : public BaseImplementation {
public:
    virtual void Login() = 0;  // the outcome arrives as BX_EVENT_SOCIAL_LOGIN
    virtual void Logout() = 0;
    virtual int GetLoginState() = 0;  // 0 logged out, 2 logged in
    virtual void SetScore(int score) = 0;
    virtual void RequestFriendScores() = 0;  // the list arrives as BX_EVENT_SOCIAL_FRIENDS
    virtual BitmapRecord* GetProfilePicture(const char* user_id, int size) = 0;
};

class UGCImplementation : public BaseImplementation {
public:
    virtual void RefreshSubscriptions() = 0;
    virtual bool AreSubscriptionsLoaded() = 0;
    virtual int GetSubscribedItemCount() = 0;
    virtual UGCItem* GetSubscribedItem(int index) = 0;  // owned by the implementation
    virtual void Subscribe(const char* published_id) = 0;
    virtual void Unsubscribe(const char* published_id) = 0;
    // The implementation's own copy being created or updated, or null; the outcome arrives as
    // BX_EVENT_UGC.
    virtual UGCItem* SubmitItem(UGCItem* item) = 0;
    virtual void OpenWorkshop() = 0;
};

class NotificationImplementation : public BaseImplementation {
public:
    virtual void RegisterForLocalNotifications() = 0;
    virtual void RemoveAllLocalNotifications() = 0;
    virtual void SetLocalNotification(const char* text1, const char* text2, const char* text3, int number) = 0;
};

class StatisticImplementation : public BaseImplementation {
public:
    virtual void ReservedStatisticCall(int32_t a, int32_t b, int32_t c, int32_t d) = 0;
};

// What every module library exports.
typedef ExtensionModule*(BX_CALL* BX_GetExtensionModuleInterfaceFunction)(void);
