// The service sub-tables other than leaderboards, answering as when no service exists.
#include "core/api/service_tables.h"

namespace {

void BX_CALL BX_Achievements_UnlockAchievement(int, const char*) {}
void BX_CALL BX_Achievements_SetAchievementProgress(int, const char*, int) {}
bool BX_CALL BX_Achievements_CanShowAchievements(void) { return false; }
void BX_CALL BX_Achievements_ShowAchievements(int) {}
void BX_CALL BX_Achievements_SetStatInt(const char*, int) {}
int BX_CALL BX_Achievements_GetStatInt(const char*) { return 0; }

bool BX_CALL BX_Cloud_IsAvailable(void) { return false; }
void BX_CALL BX_Cloud_WriteFile(const char*, const void*, int) {}
BX_DataBuffer* BX_CALL BX_Cloud_ReadFile(const char*) { return nullptr; }
void BX_CALL BX_Cloud_DeleteFile(const char*) {}

bool BX_CALL BX_Notifications_IsAvailable(void) { return false; }
void BX_CALL BX_Notifications_RegisterForLocalNotifications(void) {}
void BX_CALL BX_Notifications_RemoveAllLocalNotifications(void) {}
void BX_CALL BX_Notifications_SetLocalNotification(const char*, const char*, const char*, int) {}

bool BX_CALL BX_Social_IsAvailable(void) { return false; }
void BX_CALL BX_Social_Login(void) {}
void BX_CALL BX_Social_Logout(void) {}
void BX_CALL BX_Social_RequestFriendScores(void) {}
void BX_CALL BX_Social_SetScore(int) {}
BitmapRecord* BX_CALL BX_Social_GetProfilePicture(const char*, int) { return nullptr; }

void BX_CALL BX_Statistics_ReservedCall(int32_t, int32_t, int32_t, int32_t) {}

bool BX_CALL BX_UGC_IsAvailable(void) { return false; }
void BX_CALL BX_UGC_RefreshSubscriptions(void) {}
bool BX_CALL BX_UGC_AreSubscriptionsLoaded(void) { return true; }
int BX_CALL BX_UGC_GetSubscribedItemCount(void) { return 0; }
UGCItem* BX_CALL BX_UGC_GetSubscribedItem(int) { return nullptr; }
void BX_CALL BX_UGC_Subscribe(const char*) {}
void BX_CALL BX_UGC_Unsubscribe(const char*) {}
UGCItem* BX_CALL BX_UGC_SubmitItem(UGCItem*) { return nullptr; }
void BX_CALL BX_UGC_OpenWorkshop(void) {}

BX_AchievementsInterface g_achievements;
BX_CloudInterface g_cloud;
BX_NotificationsInterface g_notifications;
BX_SocialInterface g_social;
BX_StatisticsInterface g_statistics;
BX_UGCInterface g_ugc;

}  // namespace

void BXI_FillServiceInterfaces(BX_Interface* table) {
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

    table->achievements = &g_achievements;
    table->cloud = &g_cloud;
    table->notifications = &g_notifications;
    table->social = &g_social;
    table->statistics = &g_statistics;
    table->ugc = &g_ugc;
    BXI_FillLeaderboardsInterface(table);
}
