// The service sub-tables other than leaderboards: each function forwards to the implementation
// resolved for its type, or answers the "no service" default.
#include "core/api/service_tables.h"

namespace {

// Constant-initialised with null pointers, so a slot called before start-up has filled anything
// finds no service rather than garbage.
BXServiceImplementations g_implementations;

// The acquire load pairs with the writer's store, so a thread that sees the pointer also sees the
// object set up behind it. Callers load once into a local and use that for both the test and the
// call; a second load could answer null if shutdown cleared the pointer in between. The pointer
// owns nothing, so the module must outlive the calls still running in it.
AchievementImplementation* Achievements() { return g_implementations.achievement.load(std::memory_order_acquire); }
CloudImplementation* Cloud() { return g_implementations.cloud.load(std::memory_order_acquire); }
NotificationImplementation* Notifications() {
    return g_implementations.notification.load(std::memory_order_acquire);
}
SocialImplementation* Social() { return g_implementations.social.load(std::memory_order_acquire); }
StatisticImplementation* Statistics() { return g_implementations.statistic.load(std::memory_order_acquire); }
UGCImplementation* UGC() { return g_implementations.ugc.load(std::memory_order_acquire); }

// Without a service the call is dropped and the caller is not told, as in the other void slots
// below.
void BX_CALL BX_Achievements_UnlockAchievement(int local_player, const char* id) {
    if (AchievementImplementation* a = Achievements()) a->UnlockAchievement(local_player, id);
}
void BX_CALL BX_Achievements_SetAchievementProgress(int local_player, const char* id, int progress) {
    if (AchievementImplementation* a = Achievements()) a->SetAchievementProgress(local_player, id, progress);
}
bool BX_CALL BX_Achievements_CanShowAchievements(void) {
    AchievementImplementation* a = Achievements();
    return a ? a->CanShowAchievements() : false;
}
void BX_CALL BX_Achievements_ShowAchievements(int local_player) {
    if (AchievementImplementation* a = Achievements()) a->ShowAchievements(local_player);
}
void BX_CALL BX_Achievements_SetStatInt(const char* name, int value) {
    if (AchievementImplementation* a = Achievements()) a->SetStatInt(name, value);
}
// 0 is also a possible real value, so it does not tell a caller whether a service is present.
int BX_CALL BX_Achievements_GetStatInt(const char* name) {
    AchievementImplementation* a = Achievements();
    return a ? a->GetStatInt(name) : 0;
}

// Available means only that an implementation is set; it is not asked about its own state, unlike
// in BX_UGC_IsAvailable.
bool BX_CALL BX_Cloud_IsAvailable(void) { return Cloud() != nullptr; }
void BX_CALL BX_Cloud_WriteFile(const char* name, const void* data, int size) {
    if (CloudImplementation* c = Cloud()) c->WriteFile(name, data, size);
}
BX_DataBuffer* BX_CALL BX_Cloud_ReadFile(const char* name) {
    CloudImplementation* c = Cloud();
    return c ? c->ReadFile(name) : nullptr;
}
void BX_CALL BX_Cloud_DeleteFile(const char* name) {
    if (CloudImplementation* c = Cloud()) c->DeleteFile(name);
}

bool BX_CALL BX_Notifications_IsAvailable(void) { return Notifications() != nullptr; }
void BX_CALL BX_Notifications_RegisterForLocalNotifications(void) {
    if (NotificationImplementation* n = Notifications()) n->RegisterForLocalNotifications();
}
void BX_CALL BX_Notifications_RemoveAllLocalNotifications(void) {
    if (NotificationImplementation* n = Notifications()) n->RemoveAllLocalNotifications();
}
void BX_CALL BX_Notifications_SetLocalNotification(const char* text1, const char* text2, const char* text3,
                                                   int number) {
    if (NotificationImplementation* n = Notifications()) n->SetLocalNotification(text1, text2, text3, number);
}

bool BX_CALL BX_Social_IsAvailable(void) { return Social() != nullptr; }
void BX_CALL BX_Social_Login(void) {
    if (SocialImplementation* s = Social()) s->Login();
}
void BX_CALL BX_Social_Logout(void) {
    if (SocialImplementation* s = Social()) s->Logout();
}
void BX_CALL BX_Social_RequestFriendScores(void) {
    if (SocialImplementation* s = Social()) s->RequestFriendScores();
}
void BX_CALL BX_Social_SetScore(int score) {
    if (SocialImplementation* s = Social()) s->SetScore(score);
}
// Sizes of 3 pixels and less are never asked for.
BitmapRecord* BX_CALL BX_Social_GetProfilePicture(const char* user_id, int size) {
    SocialImplementation* s = Social();
    // The tests run left to right before the choice, so a null service is never called. Size 3
    // answers null and size 4 is forwarded; a null user_id also answers null.
    return s && user_id && size > 3 ? s->GetProfilePicture(user_id, size) : nullptr;
}

void BX_CALL BX_Statistics_ReservedCall(int32_t a, int32_t b, int32_t c, int32_t d) {
    if (StatisticImplementation* s = Statistics()) s->ReservedStatisticCall(a, b, c, d);
}

// Needs both an implementation and its own yes, so false can mean either that none is set or that
// it is not ready for use.
bool BX_CALL BX_UGC_IsAvailable(void) {
    UGCImplementation* u = UGC();
    return u ? u->IsAvailable() : false;
}
void BX_CALL BX_UGC_RefreshSubscriptions(void) {
    if (UGCImplementation* u = UGC()) u->RefreshSubscriptions();
}
// Answers true without a service so that a caller waiting for the list does not wait forever; it
// then finds a count of 0 and no items.
bool BX_CALL BX_UGC_AreSubscriptionsLoaded(void) {
    UGCImplementation* u = UGC();
    return u ? u->AreSubscriptionsLoaded() : true;
}
int BX_CALL BX_UGC_GetSubscribedItemCount(void) {
    UGCImplementation* u = UGC();
    return u ? u->GetSubscribedItemCount() : 0;
}
// The index is passed on unchecked; callers should keep it below BX_UGC_GetSubscribedItemCount.
UGCItem* BX_CALL BX_UGC_GetSubscribedItem(int index) {
    UGCImplementation* u = UGC();
    return u ? u->GetSubscribedItem(index) : nullptr;
}
void BX_CALL BX_UGC_Subscribe(const char* published_id) {
    if (UGCImplementation* u = UGC()) u->Subscribe(published_id);
}
void BX_CALL BX_UGC_Unsubscribe(const char* published_id) {
    if (UGCImplementation* u = UGC()) u->Unsubscribe(published_id);
}
// Without a service the item is left untouched and null comes back, so the caller still has to
// deal with the item it passed in.
UGCItem* BX_CALL BX_UGC_SubmitItem(UGCItem* item) {
    UGCImplementation* u = UGC();
    return u ? u->SubmitItem(item) : nullptr;
}
void BX_CALL BX_UGC_OpenWorkshop(void) {
    if (UGCImplementation* u = UGC()) u->OpenWorkshop();
}

// These need static storage because the root table keeps their addresses. Until
// BXI_FillServiceInterfaces has run, their function pointers are null.
BX_AchievementsInterface g_achievements;
BX_CloudInterface g_cloud;
BX_NotificationsInterface g_notifications;
BX_SocialInterface g_social;
BX_StatisticsInterface g_statistics;
BX_UGCInterface g_ugc;

}  // namespace

// Hands out the object itself, so a pointer stored through the reference is seen by the next slot
// call. The leaderboards pointer lives here too, though no slot above reads it.
BXServiceImplementations& BXI_GetServiceImplementations() { return g_implementations; }

// Needs no resolved implementation: the slots look theirs up at each call, so the tables stay
// valid when services come or go.
void BXI_FillServiceInterfaces(BX_Interface* table) {
    // The initialisers go by position and must follow the field order of the interface structs.
    // Swapping two entries of the same signature, such as BX_Social_Login and BX_Social_Logout,
    // would still compile and call the wrong function.
    g_achievements = {BX_Achievements_UnlockAchievement, BX_Achievements_SetAchievementProgress,
                      BX_Achievements_CanShowAchievements, BX_Achievements_ShowAchievements,
                      BX_Achievements_SetStatInt,          BX_Achievements_GetStatInt};
    g_cloud = {BX_Cloud_IsAvailable, BX_Cloud_WriteFile, BX_Cloud_ReadFile, BX_Cloud_DeleteFile};
    g_notifications = {BX_Notifications_IsAvailable, BX_Notifications_RegisterForLocalNotifications,
                       BX_Notifications_RemoveAllLocalNotifications, BX_Notifications_SetLocalNotification};
    g_social = {BX_Social_IsAvailable,         BX_Social_Login,    BX_Social_Logout,
                BX_Social_RequestFriendScores, BX_Social_SetScore, BX_Social_GetProfilePicture};
    g_statistics = {BX_Statistics_ReservedCall};
    g_ugc = {BX_UGC_IsAvailable,      BX_UGC_RefreshSubscriptions, BX_UGC_AreSubscriptionsLoaded,
             BX_UGC_GetSubscribedItemCount, BX_UGC_GetSubscribedItem, BX_UGC_Subscribe,
             BX_UGC_Unsubscribe,      BX_UGC_SubmitItem,           BX_UGC_OpenWorkshop};

    // Published after the tables are filled, so an address read from the root table leads to a
    // complete sub-table.
    table->achievements = &g_achievements;
    table->cloud = &g_cloud;
    table->notifications = &g_notifications;
    table->social = &g_social;
    table->statistics = &g_statistics;
    table->ugc = &g_ugc;
    BXI_FillLeaderboardsInterface(table);
}
