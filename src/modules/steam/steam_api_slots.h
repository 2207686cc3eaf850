// The virtual methods of the Steam client library's interfaces, one list per interface in the
// order of its vtable for the interface version the module obtains (steam_api.h names them).
// Each entry is CALLED(return type, name, (parameters)) for a method the module calls and
// FILLER(...) for one it never calls, which holds its slot with the library's real signature.
//
// Rules (why the lists look as they do; steam_api.h's top comment gives the ABI behind them):
// - The order is the library's vtable order, not the order of the vendor's declarations: where
//   one name has overloads, they all sit at the place of the first one, the last declared first
//   (ISteamUserStats::GetStat, SetStat, GetUserStat, GetGlobalStat, GetGlobalStatHistory).
// - A method that returns a Steam id (a class) takes the result's address as its first
//   parameter and answers it: SteamIdValue* Name(SteamIdValue* result, ...).
// - A Steam id passed by value is SteamId_t, enumerations are int32_t, other interfaces void*.
// - Only what the Windows x64 library is built with: methods the vendor's headers declare for
//   other builds only (the console and game-server blocks of ISteamUserStats and
//   ISteamRemoteStorage) are not in its vtables and are not listed.
// - Nothing may be added, removed or moved without the library's vtable changing the same way;
//   the layout test of tests/modules/steam checks every entry against the library's facts.
#pragma once

// ISteamClient, 37 slots.
#define STEAM_CLIENT_SLOTS(CALLED, FILLER) \
    FILLER(HSteamPipe, CreateSteamPipe, ()) \
    FILLER(bool, BReleaseSteamPipe, (HSteamPipe)) \
    FILLER(HSteamUser, ConnectToGlobalUser, (HSteamPipe)) \
    FILLER(HSteamUser, CreateLocalUser, (HSteamPipe*, int32_t)) \
    FILLER(void, ReleaseUser, (HSteamPipe, HSteamUser)) \
    FILLER(void*, GetISteamUser, (HSteamUser, HSteamPipe, const char*)) \
    FILLER(void*, GetISteamGameServer, (HSteamUser, HSteamPipe, const char*)) \
    FILLER(void, SetLocalIPBinding, (uint32_t, uint16_t)) \
    FILLER(void*, GetISteamFriends, (HSteamUser, HSteamPipe, const char*)) \
    FILLER(void*, GetISteamUtils, (HSteamPipe, const char*)) \
    FILLER(void*, GetISteamMatchmaking, (HSteamUser, HSteamPipe, const char*)) \
    FILLER(void*, GetISteamMatchmakingServers, (HSteamUser, HSteamPipe, const char*)) \
    CALLED(void*, GetISteamGenericInterface, (HSteamUser user, HSteamPipe pipe, const char* version)) \
    FILLER(void*, GetISteamUserStats, (HSteamUser, HSteamPipe, const char*)) \
    FILLER(void*, GetISteamGameServerStats, (HSteamUser, HSteamPipe, const char*)) \
    FILLER(void*, GetISteamApps, (HSteamUser, HSteamPipe, const char*)) \
    FILLER(void*, GetISteamNetworking, (HSteamUser, HSteamPipe, const char*)) \
    FILLER(void*, GetISteamRemoteStorage, (HSteamUser, HSteamPipe, const char*)) \
    FILLER(void*, GetISteamScreenshots, (HSteamUser, HSteamPipe, const char*)) \
    FILLER(void, RunFrame, ()) \
    FILLER(uint32_t, GetIPCCallCount, ()) \
    CALLED(void, SetWarningMessageHook, (SteamAPIWarningMessageHook_t hook)) \
    FILLER(bool, BShutdownIfAllPipesClosed, ()) \
    FILLER(void*, GetISteamHTTP, (HSteamUser, HSteamPipe, const char*)) \
    FILLER(void*, GetISteamUnifiedMessages, (HSteamUser, HSteamPipe, const char*)) \
    FILLER(void*, GetISteamController, (HSteamUser, HSteamPipe, const char*)) \
    FILLER(void*, GetISteamUGC, (HSteamUser, HSteamPipe, const char*)) \
    FILLER(void*, GetISteamAppList, (HSteamUser, HSteamPipe, const char*)) \
    FILLER(void*, GetISteamMusic, (HSteamUser, HSteamPipe, const char*)) \
    FILLER(void*, GetISteamMusicRemote, (HSteamUser, HSteamPipe, const char*)) \
    FILLER(void*, GetISteamHTMLSurface, (HSteamUser, HSteamPipe, const char*)) \
    FILLER(void, DEPRECATED_Set_SteamAPI_CPostAPIResultInProcess, (void (*)())) \
    FILLER(void, DEPRECATED_Remove_SteamAPI_CPostAPIResultInProcess, (void (*)())) \
    FILLER(void, Set_SteamAPI_CCheckCallbackRegisteredInProcess, (SteamCallbackCheck_t)) \
    FILLER(void*, GetISteamInventory, (HSteamUser, HSteamPipe, const char*)) \
    FILLER(void*, GetISteamVideo, (HSteamUser, HSteamPipe, const char*)) \
    FILLER(void*, GetISteamParentalSettings, (HSteamUser, HSteamPipe, const char*))

// ISteamUser, 29 slots.
#define STEAM_USER_SLOTS(CALLED, FILLER) \
    FILLER(HSteamUser, GetHSteamUser, ()) \
    CALLED(bool, BLoggedOn, ()) \
    CALLED(SteamIdValue*, GetSteamID, (SteamIdValue* result)) \
    FILLER(int32_t, InitiateGameConnection, (void*, int32_t, SteamId_t, uint32_t, uint16_t, bool)) \
    FILLER(void, TerminateGameConnection, (uint32_t, uint16_t)) \
    FILLER(void, TrackAppUsageEvent, (uint64_t, int32_t, const char*)) \
    FILLER(bool, GetUserDataFolder, (char*, int32_t)) \
    FILLER(void, StartVoiceRecording, ()) \
    FILLER(void, StopVoiceRecording, ()) \
    FILLER(int32_t, GetAvailableVoice, (uint32_t*, uint32_t*, uint32_t)) \
    FILLER(int32_t, GetVoice, (bool, void*, uint32_t, uint32_t*, bool, void*, uint32_t, uint32_t*, uint32_t)) \
    FILLER(int32_t, DecompressVoice, (const void*, uint32_t, void*, uint32_t, uint32_t*, uint32_t)) \
    FILLER(uint32_t, GetVoiceOptimalSampleRate, ()) \
    FILLER(uint32_t, GetAuthSessionTicket, (void*, int32_t, uint32_t*)) \
    FILLER(int32_t, BeginAuthSession, (const void*, int32_t, SteamId_t)) \
    FILLER(void, EndAuthSession, (SteamId_t)) \
    FILLER(void, CancelAuthTicket, (uint32_t)) \
    FILLER(int32_t, UserHasLicenseForApp, (SteamId_t, uint32_t)) \
    FILLER(bool, BIsBehindNAT, ()) \
    FILLER(void, AdvertiseGame, (SteamId_t, uint32_t, uint16_t)) \
    FILLER(SteamAPICall_t, RequestEncryptedAppTicket, (void*, int32_t)) \
    FILLER(bool, GetEncryptedAppTicket, (void*, int32_t, uint32_t*)) \
    FILLER(int32_t, GetGameBadgeLevel, (int32_t, bool)) \
    FILLER(int32_t, GetPlayerSteamLevel, ()) \
    FILLER(SteamAPICall_t, RequestStoreAuthURL, (const char*)) \
    FILLER(bool, BIsPhoneVerified, ()) \
    FILLER(bool, BIsTwoFactorEnabled, ()) \
    FILLER(bool, BIsPhoneIdentifying, ()) \
    FILLER(bool, BIsPhoneRequiringVerification, ())

// ISteamFriends, 70 slots.
#define STEAM_FRIENDS_SLOTS(CALLED, FILLER) \
    FILLER(const char*, GetPersonaName, ()) \
    FILLER(SteamAPICall_t, SetPersonaName, (const char*)) \
    FILLER(int32_t, GetPersonaState, ()) \
    FILLER(int32_t, GetFriendCount, (int32_t)) \
    FILLER(SteamIdValue*, GetFriendByIndex, (SteamIdValue*, int32_t, int32_t)) \
    FILLER(int32_t, GetFriendRelationship, (SteamId_t)) \
    FILLER(int32_t, GetFriendPersonaState, (SteamId_t)) \
    CALLED(const char*, GetFriendPersonaName, (SteamId_t user)) \
    FILLER(bool, GetFriendGamePlayed, (SteamId_t, void*)) \
    FILLER(const char*, GetFriendPersonaNameHistory, (SteamId_t, int32_t)) \
    FILLER(int32_t, GetFriendSteamLevel, (SteamId_t)) \
    FILLER(const char*, GetPlayerNickname, (SteamId_t)) \
    FILLER(int32_t, GetFriendsGroupCount, ()) \
    FILLER(int16_t, GetFriendsGroupIDByIndex, (int32_t)) \
    FILLER(const char*, GetFriendsGroupName, (int16_t)) \
    FILLER(int32_t, GetFriendsGroupMembersCount, (int16_t)) \
    FILLER(void, GetFriendsGroupMembersList, (int16_t, SteamId_t*, int32_t)) \
    FILLER(bool, HasFriend, (SteamId_t, int32_t)) \
    FILLER(int32_t, GetClanCount, ()) \
    FILLER(SteamIdValue*, GetClanByIndex, (SteamIdValue*, int32_t)) \
    FILLER(const char*, GetClanName, (SteamId_t)) \
    FILLER(const char*, GetClanTag, (SteamId_t)) \
    FILLER(bool, GetClanActivityCounts, (SteamId_t, int32_t*, int32_t*, int32_t*)) \
    FILLER(SteamAPICall_t, DownloadClanActivityCounts, (SteamId_t*, int32_t)) \
    FILLER(int32_t, GetFriendCountFromSource, (SteamId_t)) \
    FILLER(SteamIdValue*, GetFriendFromSourceByIndex, (SteamIdValue*, SteamId_t, int32_t)) \
    FILLER(bool, IsUserInSource, (SteamId_t, SteamId_t)) \
    FILLER(void, SetInGameVoiceSpeaking, (SteamId_t, bool)) \
    FILLER(void, ActivateGameOverlay, (const char*)) \
    FILLER(void, ActivateGameOverlayToUser, (const char*, SteamId_t)) \
    CALLED(void, ActivateGameOverlayToWebPage, (const char* url)) \
    CALLED(void, ActivateGameOverlayToStore, (uint32_t app_id, int32_t flag)) \
    FILLER(void, SetPlayedWith, (SteamId_t)) \
    FILLER(void, ActivateGameOverlayInviteDialog, (SteamId_t)) \
    FILLER(int32_t, GetSmallFriendAvatar, (SteamId_t)) \
    FILLER(int32_t, GetMediumFriendAvatar, (SteamId_t)) \
    FILLER(int32_t, GetLargeFriendAvatar, (SteamId_t)) \
    CALLED(bool, RequestUserInformation, (SteamId_t user, bool name_only)) \
    FILLER(SteamAPICall_t, RequestClanOfficerList, (SteamId_t)) \
    FILLER(SteamIdValue*, GetClanOwner, (SteamIdValue*, SteamId_t)) \
    FILLER(int32_t, GetClanOfficerCount, (SteamId_t)) \
    FILLER(SteamIdValue*, GetClanOfficerByIndex, (SteamIdValue*, SteamId_t, int32_t)) \
    FILLER(uint32_t, GetUserRestrictions, ()) \
    FILLER(bool, SetRichPresence, (const char*, const char*)) \
    FILLER(void, ClearRichPresence, ()) \
    FILLER(const char*, GetFriendRichPresence, (SteamId_t, const char*)) \
    FILLER(int32_t, GetFriendRichPresenceKeyCount, (SteamId_t)) \
    FILLER(const char*, GetFriendRichPresenceKeyByIndex, (SteamId_t, int32_t)) \
    FILLER(void, RequestFriendRichPresence, (SteamId_t)) \
    FILLER(bool, InviteUserToGame, (SteamId_t, const char*)) \
    FILLER(int32_t, GetCoplayFriendCount, ()) \
    FILLER(SteamIdValue*, GetCoplayFriend, (SteamIdValue*, int32_t)) \
    FILLER(int32_t, GetFriendCoplayTime, (SteamId_t)) \
    FILLER(uint32_t, GetFriendCoplayGame, (SteamId_t)) \
    FILLER(SteamAPICall_t, JoinClanChatRoom, (SteamId_t)) \
    FILLER(bool, LeaveClanChatRoom, (SteamId_t)) \
    FILLER(int32_t, GetClanChatMemberCount, (SteamId_t)) \
    FILLER(SteamIdValue*, GetChatMemberByIndex, (SteamIdValue*, SteamId_t, int32_t)) \
    FILLER(bool, SendClanChatMessage, (SteamId_t, const char*)) \
    FILLER(int32_t, GetClanChatMessage, (SteamId_t, int32_t, void*, int32_t, int32_t*, SteamId_t*)) \
    FILLER(bool, IsClanChatAdmin, (SteamId_t, SteamId_t)) \
    FILLER(bool, IsClanChatWindowOpenInSteam, (SteamId_t)) \
    FILLER(bool, OpenClanChatWindowInSteam, (SteamId_t)) \
    FILLER(bool, CloseClanChatWindowInSteam, (SteamId_t)) \
    FILLER(bool, SetListenForFriendsMessages, (bool)) \
    FILLER(bool, ReplyToFriendMessage, (SteamId_t, const char*)) \
    FILLER(int32_t, GetFriendMessage, (SteamId_t, int32_t, void*, int32_t, int32_t*)) \
    FILLER(SteamAPICall_t, GetFollowerCount, (SteamId_t)) \
    FILLER(SteamAPICall_t, IsFollowing, (SteamId_t)) \
    FILLER(SteamAPICall_t, EnumerateFollowingList, (uint32_t))

// ISteamUtils, 30 slots.
#define STEAM_UTILS_SLOTS(CALLED, FILLER) \
    FILLER(uint32_t, GetSecondsSinceAppActive, ()) \
    FILLER(uint32_t, GetSecondsSinceComputerActive, ()) \
    FILLER(int32_t, GetConnectedUniverse, ()) \
    CALLED(uint32_t, GetServerRealTime, ()) \
    FILLER(const char*, GetIPCountry, ()) \
    FILLER(bool, GetImageSize, (int32_t, uint32_t*, uint32_t*)) \
    FILLER(bool, GetImageRGBA, (int32_t, uint8_t*, int32_t)) \
    FILLER(bool, GetCSERIPPort, (uint32_t*, uint16_t*)) \
    FILLER(uint8_t, GetCurrentBatteryPower, ()) \
    CALLED(uint32_t, GetAppID, ()) \
    CALLED(void, SetOverlayNotificationPosition, (int32_t position)) \
    FILLER(bool, IsAPICallCompleted, (SteamAPICall_t, bool*)) \
    FILLER(int32_t, GetAPICallFailureReason, (SteamAPICall_t)) \
    FILLER(bool, GetAPICallResult, (SteamAPICall_t, void*, int32_t, int32_t, bool*)) \
    FILLER(void, RunFrame, ()) \
    FILLER(uint32_t, GetIPCCallCount, ()) \
    FILLER(void, SetWarningMessageHook, (SteamAPIWarningMessageHook_t)) \
    CALLED(bool, IsOverlayEnabled, ()) \
    FILLER(bool, BOverlayNeedsPresent, ()) \
    FILLER(SteamAPICall_t, CheckFileSignature, (const char*)) \
    FILLER(bool, ShowGamepadTextInput, (int32_t, int32_t, const char*, uint32_t, const char*)) \
    FILLER(uint32_t, GetEnteredGamepadTextLength, ()) \
    FILLER(bool, GetEnteredGamepadTextInput, (char*, uint32_t)) \
    FILLER(const char*, GetSteamUILanguage, ()) \
    FILLER(bool, IsSteamRunningInVR, ()) \
    FILLER(void, SetOverlayNotificationInset, (int32_t, int32_t)) \
    FILLER(bool, IsSteamInBigPictureMode, ()) \
    FILLER(void, StartVRDashboard, ()) \
    FILLER(bool, IsVRHeadsetStreamingEnabled, ()) \
    FILLER(void, SetVRHeadsetStreamingEnabled, (bool))

// ISteamApps, 26 slots.
#define STEAM_APPS_SLOTS(CALLED, FILLER) \
    FILLER(bool, BIsSubscribed, ()) \
    FILLER(bool, BIsLowViolence, ()) \
    FILLER(bool, BIsCybercafe, ()) \
    FILLER(bool, BIsVACBanned, ()) \
    CALLED(const char*, GetCurrentGameLanguage, ()) \
    FILLER(const char*, GetAvailableGameLanguages, ()) \
    FILLER(bool, BIsSubscribedApp, (uint32_t)) \
    FILLER(bool, BIsDlcInstalled, (uint32_t)) \
    FILLER(uint32_t, GetEarliestPurchaseUnixTime, (uint32_t)) \
    FILLER(bool, BIsSubscribedFromFreeWeekend, ()) \
    FILLER(int32_t, GetDLCCount, ()) \
    FILLER(bool, BGetDLCDataByIndex, (int32_t, uint32_t*, bool*, char*, int32_t)) \
    FILLER(void, InstallDLC, (uint32_t)) \
    FILLER(void, UninstallDLC, (uint32_t)) \
    FILLER(void, RequestAppProofOfPurchaseKey, (uint32_t)) \
    FILLER(bool, GetCurrentBetaName, (char*, int32_t)) \
    FILLER(bool, MarkContentCorrupt, (bool)) \
    FILLER(uint32_t, GetInstalledDepots, (uint32_t, uint32_t*, uint32_t)) \
    FILLER(uint32_t, GetAppInstallDir, (uint32_t, char*, uint32_t)) \
    FILLER(bool, BIsAppInstalled, (uint32_t)) \
    FILLER(SteamIdValue*, GetAppOwner, (SteamIdValue*)) \
    FILLER(const char*, GetLaunchQueryParam, (const char*)) \
    FILLER(bool, GetDlcDownloadProgress, (uint32_t, uint64_t*, uint64_t*)) \
    FILLER(int32_t, GetAppBuildId, ()) \
    FILLER(void, RequestAllProofOfPurchaseKeys, ()) \
    FILLER(SteamAPICall_t, GetFileDetails, (const char*))

// ISteamUserStats, 43 slots.
#define STEAM_USER_STATS_SLOTS(CALLED, FILLER) \
    CALLED(bool, RequestCurrentStats, ()) \
    FILLER(bool, GetStat, (const char*, float*)) \
    CALLED(bool, GetStat, (const char* name, int32_t* value)) \
    FILLER(bool, SetStat, (const char*, float)) \
    CALLED(bool, SetStat, (const char* name, int32_t value)) \
    FILLER(bool, UpdateAvgRateStat, (const char*, float, double)) \
    FILLER(bool, GetAchievement, (const char*, bool*)) \
    CALLED(bool, SetAchievement, (const char* id)) \
    FILLER(bool, ClearAchievement, (const char*)) \
    FILLER(bool, GetAchievementAndUnlockTime, (const char*, bool*, uint32_t*)) \
    CALLED(bool, StoreStats, ()) \
    FILLER(int32_t, GetAchievementIcon, (const char*)) \
    FILLER(const char*, GetAchievementDisplayAttribute, (const char*, const char*)) \
    FILLER(bool, IndicateAchievementProgress, (const char*, uint32_t, uint32_t)) \
    FILLER(uint32_t, GetNumAchievements, ()) \
    FILLER(const char*, GetAchievementName, (uint32_t)) \
    FILLER(SteamAPICall_t, RequestUserStats, (SteamId_t)) \
    FILLER(bool, GetUserStat, (SteamId_t, const char*, float*)) \
    FILLER(bool, GetUserStat, (SteamId_t, const char*, int32_t*)) \
    FILLER(bool, GetUserAchievement, (SteamId_t, const char*, bool*)) \
    FILLER(bool, GetUserAchievementAndUnlockTime, (SteamId_t, const char*, bool*, uint32_t*)) \
    FILLER(bool, ResetAllStats, (bool)) \
    CALLED(SteamAPICall_t, FindOrCreateLeaderboard, (const char* name, int32_t sort, int32_t display)) \
    FILLER(SteamAPICall_t, FindLeaderboard, (const char*)) \
    CALLED(const char*, GetLeaderboardName, (SteamLeaderboard_t leaderboard)) \
    CALLED(int32_t, GetLeaderboardEntryCount, (SteamLeaderboard_t leaderboard)) \
    FILLER(int32_t, GetLeaderboardSortMethod, (SteamLeaderboard_t)) \
    FILLER(int32_t, GetLeaderboardDisplayType, (SteamLeaderboard_t)) \
    CALLED(SteamAPICall_t, DownloadLeaderboardEntries, (SteamLeaderboard_t leaderboard, int32_t request, \
        int32_t start, int32_t end)) \
    CALLED(SteamAPICall_t, DownloadLeaderboardEntriesForUsers, (SteamLeaderboard_t leaderboard, \
        SteamId_t* users, int32_t count)) \
    CALLED(bool, GetDownloadedLeaderboardEntry, (SteamLeaderboardEntries_t entries, int32_t index, \
        LeaderboardEntry_t* entry, int32_t* details, int32_t details_max)) \
    CALLED(SteamAPICall_t, UploadLeaderboardScore, (SteamLeaderboard_t leaderboard, int32_t method, \
        int32_t score, const int32_t* details, int32_t details_count)) \
    FILLER(SteamAPICall_t, AttachLeaderboardUGC, (SteamLeaderboard_t, uint64_t)) \
    FILLER(SteamAPICall_t, GetNumberOfCurrentPlayers, ()) \
    FILLER(SteamAPICall_t, RequestGlobalAchievementPercentages, ()) \
    FILLER(int32_t, GetMostAchievedAchievementInfo, (char*, uint32_t, float*, bool*)) \
    FILLER(int32_t, GetNextMostAchievedAchievementInfo, (int32_t, char*, uint32_t, float*, bool*)) \
    FILLER(bool, GetAchievementAchievedPercent, (const char*, float*)) \
    FILLER(SteamAPICall_t, RequestGlobalStats, (int32_t)) \
    FILLER(bool, GetGlobalStat, (const char*, double*)) \
    FILLER(bool, GetGlobalStat, (const char*, int64_t*)) \
    FILLER(int32_t, GetGlobalStatHistory, (const char*, double*, uint32_t)) \
    FILLER(int32_t, GetGlobalStatHistory, (const char*, int64_t*, uint32_t))

// ISteamRemoteStorage, 55 slots.
#define STEAM_REMOTE_STORAGE_SLOTS(CALLED, FILLER) \
    CALLED(bool, FileWrite, (const char* name, const void* data, int32_t size)) \
    CALLED(int32_t, FileRead, (const char* name, void* buffer, int32_t size)) \
    FILLER(SteamAPICall_t, FileWriteAsync, (const char*, const void*, uint32_t)) \
    FILLER(SteamAPICall_t, FileReadAsync, (const char*, uint32_t, uint32_t)) \
    FILLER(bool, FileReadAsyncComplete, (SteamAPICall_t, void*, uint32_t)) \
    FILLER(bool, FileForget, (const char*)) \
    CALLED(bool, FileDelete, (const char* name)) \
    FILLER(SteamAPICall_t, FileShare, (const char*)) \
    FILLER(bool, SetSyncPlatforms, (const char*, int32_t)) \
    FILLER(uint64_t, FileWriteStreamOpen, (const char*)) \
    FILLER(bool, FileWriteStreamWriteChunk, (uint64_t, const void*, int32_t)) \
    FILLER(bool, FileWriteStreamClose, (uint64_t)) \
    FILLER(bool, FileWriteStreamCancel, (uint64_t)) \
    CALLED(bool, FileExists, (const char* name)) \
    FILLER(bool, FilePersisted, (const char*)) \
    CALLED(int32_t, GetFileSize, (const char* name)) \
    FILLER(int64_t, GetFileTimestamp, (const char*)) \
    FILLER(int32_t, GetSyncPlatforms, (const char*)) \
    FILLER(int32_t, GetFileCount, ()) \
    FILLER(const char*, GetFileNameAndSize, (int32_t, int32_t*)) \
    FILLER(bool, GetQuota, (uint64_t*, uint64_t*)) \
    FILLER(bool, IsCloudEnabledForAccount, ()) \
    FILLER(bool, IsCloudEnabledForApp, ()) \
    CALLED(void, SetCloudEnabledForApp, (bool enabled)) \
    FILLER(SteamAPICall_t, UGCDownload, (uint64_t, uint32_t)) \
    FILLER(bool, GetUGCDownloadProgress, (uint64_t, int32_t*, int32_t*)) \
    FILLER(bool, GetUGCDetails, (uint64_t, uint32_t*, char**, int32_t*, SteamId_t*)) \
    FILLER(int32_t, UGCRead, (uint64_t, void*, int32_t, uint32_t, int32_t)) \
    FILLER(int32_t, GetCachedUGCCount, ()) \
    FILLER(uint64_t, GetCachedUGCHandle, (int32_t)) \
    FILLER(SteamAPICall_t, PublishWorkshopFile, (const char*, const char*, uint32_t, const char*, \
        const char*, int32_t, SteamParamStringArray_t*, int32_t)) \
    FILLER(uint64_t, CreatePublishedFileUpdateRequest, (PublishedFileId_t)) \
    FILLER(bool, UpdatePublishedFileFile, (uint64_t, const char*)) \
    FILLER(bool, UpdatePublishedFilePreviewFile, (uint64_t, const char*)) \
    FILLER(bool, UpdatePublishedFileTitle, (uint64_t, const char*)) \
    FILLER(bool, UpdatePublishedFileDescription, (uint64_t, const char*)) \
    FILLER(bool, UpdatePublishedFileVisibility, (uint64_t, int32_t)) \
    FILLER(bool, UpdatePublishedFileTags, (uint64_t, SteamParamStringArray_t*)) \
    FILLER(SteamAPICall_t, CommitPublishedFileUpdate, (uint64_t)) \
    FILLER(SteamAPICall_t, GetPublishedFileDetails, (PublishedFileId_t, uint32_t)) \
    FILLER(SteamAPICall_t, DeletePublishedFile, (PublishedFileId_t)) \
    FILLER(SteamAPICall_t, EnumerateUserPublishedFiles, (uint32_t)) \
    FILLER(SteamAPICall_t, SubscribePublishedFile, (PublishedFileId_t)) \
    FILLER(SteamAPICall_t, EnumerateUserSubscribedFiles, (uint32_t)) \
    FILLER(SteamAPICall_t, UnsubscribePublishedFile, (PublishedFileId_t)) \
    FILLER(bool, UpdatePublishedFileSetChangeDescription, (uint64_t, const char*)) \
    FILLER(SteamAPICall_t, GetPublishedItemVoteDetails, (PublishedFileId_t)) \
    FILLER(SteamAPICall_t, UpdateUserPublishedItemVote, (PublishedFileId_t, bool)) \
    FILLER(SteamAPICall_t, GetUserPublishedItemVoteDetails, (PublishedFileId_t)) \
    FILLER(SteamAPICall_t, EnumerateUserSharedWorkshopFiles, (SteamId_t, uint32_t, SteamParamStringArray_t*, \
        SteamParamStringArray_t*)) \
    FILLER(SteamAPICall_t, PublishVideo, (int32_t, const char*, const char*, const char*, uint32_t, \
        const char*, const char*, int32_t, SteamParamStringArray_t*)) \
    FILLER(SteamAPICall_t, SetUserPublishedFileAction, (PublishedFileId_t, int32_t)) \
    FILLER(SteamAPICall_t, EnumeratePublishedFilesByUserAction, (int32_t, uint32_t)) \
    FILLER(SteamAPICall_t, EnumeratePublishedWorkshopFiles, (int32_t, uint32_t, uint32_t, uint32_t, \
        SteamParamStringArray_t*, SteamParamStringArray_t*)) \
    FILLER(SteamAPICall_t, UGCDownloadToLocation, (uint64_t, const char*, uint32_t))

// ISteamUGC, 74 slots.
#define STEAM_UGC_SLOTS(CALLED, FILLER) \
    FILLER(UGCQueryHandle_t, CreateQueryUserUGCRequest, (uint32_t, int32_t, int32_t, int32_t, uint32_t, \
        uint32_t, uint32_t)) \
    FILLER(UGCQueryHandle_t, CreateQueryAllUGCRequest, (int32_t, int32_t, uint32_t, uint32_t, uint32_t)) \
    CALLED(UGCQueryHandle_t, CreateQueryUGCDetailsRequest, (PublishedFileId_t* ids, uint32_t count)) \
    CALLED(SteamAPICall_t, SendQueryUGCRequest, (UGCQueryHandle_t query)) \
    CALLED(bool, GetQueryUGCResult, (UGCQueryHandle_t query, uint32_t index, SteamUGCDetails_t* details)) \
    FILLER(bool, GetQueryUGCPreviewURL, (UGCQueryHandle_t, uint32_t, char*, uint32_t)) \
    FILLER(bool, GetQueryUGCMetadata, (UGCQueryHandle_t, uint32_t, char*, uint32_t)) \
    FILLER(bool, GetQueryUGCChildren, (UGCQueryHandle_t, uint32_t, PublishedFileId_t*, uint32_t)) \
    FILLER(bool, GetQueryUGCStatistic, (UGCQueryHandle_t, uint32_t, int32_t, uint64_t*)) \
    FILLER(uint32_t, GetQueryUGCNumAdditionalPreviews, (UGCQueryHandle_t, uint32_t)) \
    FILLER(bool, GetQueryUGCAdditionalPreview, (UGCQueryHandle_t, uint32_t, uint32_t, char*, uint32_t, char*, \
        uint32_t, int32_t*)) \
    FILLER(uint32_t, GetQueryUGCNumKeyValueTags, (UGCQueryHandle_t, uint32_t)) \
    FILLER(bool, GetQueryUGCKeyValueTag, (UGCQueryHandle_t, uint32_t, uint32_t, char*, uint32_t, char*, uint32_t)) \
    CALLED(bool, ReleaseQueryUGCRequest, (UGCQueryHandle_t query)) \
    FILLER(bool, AddRequiredTag, (UGCQueryHandle_t, const char*)) \
    FILLER(bool, AddExcludedTag, (UGCQueryHandle_t, const char*)) \
    FILLER(bool, SetReturnOnlyIDs, (UGCQueryHandle_t, bool)) \
    FILLER(bool, SetReturnKeyValueTags, (UGCQueryHandle_t, bool)) \
    FILLER(bool, SetReturnLongDescription, (UGCQueryHandle_t, bool)) \
    FILLER(bool, SetReturnMetadata, (UGCQueryHandle_t, bool)) \
    FILLER(bool, SetReturnChildren, (UGCQueryHandle_t, bool)) \
    FILLER(bool, SetReturnAdditionalPreviews, (UGCQueryHandle_t, bool)) \
    FILLER(bool, SetReturnTotalOnly, (UGCQueryHandle_t, bool)) \
    FILLER(bool, SetReturnPlaytimeStats, (UGCQueryHandle_t, uint32_t)) \
    FILLER(bool, SetLanguage, (UGCQueryHandle_t, const char*)) \
    FILLER(bool, SetAllowCachedResponse, (UGCQueryHandle_t, uint32_t)) \
    FILLER(bool, SetCloudFileNameFilter, (UGCQueryHandle_t, const char*)) \
    FILLER(bool, SetMatchAnyTag, (UGCQueryHandle_t, bool)) \
    FILLER(bool, SetSearchText, (UGCQueryHandle_t, const char*)) \
    FILLER(bool, SetRankedByTrendDays, (UGCQueryHandle_t, uint32_t)) \
    FILLER(bool, AddRequiredKeyValueTag, (UGCQueryHandle_t, const char*, const char*)) \
    FILLER(SteamAPICall_t, RequestUGCDetails, (PublishedFileId_t, uint32_t)) \
    CALLED(SteamAPICall_t, CreateItem, (uint32_t app_id, int32_t file_type)) \
    CALLED(UGCUpdateHandle_t, StartItemUpdate, (uint32_t app_id, PublishedFileId_t id)) \
    CALLED(bool, SetItemTitle, (UGCUpdateHandle_t handle, const char* title)) \
    CALLED(bool, SetItemDescription, (UGCUpdateHandle_t handle, const char* description)) \
    FILLER(bool, SetItemUpdateLanguage, (UGCUpdateHandle_t, const char*)) \
    FILLER(bool, SetItemMetadata, (UGCUpdateHandle_t, const char*)) \
    CALLED(bool, SetItemVisibility, (UGCUpdateHandle_t handle, int32_t visibility)) \
    CALLED(bool, SetItemTags, (UGCUpdateHandle_t handle, const SteamParamStringArray_t* tags)) \
    CALLED(bool, SetItemContent, (UGCUpdateHandle_t handle, const char* folder)) \
    CALLED(bool, SetItemPreview, (UGCUpdateHandle_t handle, const char* file)) \
    FILLER(bool, RemoveItemKeyValueTags, (UGCUpdateHandle_t, const char*)) \
    FILLER(bool, AddItemKeyValueTag, (UGCUpdateHandle_t, const char*, const char*)) \
    FILLER(bool, AddItemPreviewFile, (UGCUpdateHandle_t, const char*, int32_t)) \
    FILLER(bool, AddItemPreviewVideo, (UGCUpdateHandle_t, const char*)) \
    FILLER(bool, UpdateItemPreviewFile, (UGCUpdateHandle_t, uint32_t, const char*)) \
    FILLER(bool, UpdateItemPreviewVideo, (UGCUpdateHandle_t, uint32_t, const char*)) \
    FILLER(bool, RemoveItemPreview, (UGCUpdateHandle_t, uint32_t)) \
    CALLED(SteamAPICall_t, SubmitItemUpdate, (UGCUpdateHandle_t handle, const char* change_note)) \
    CALLED(int32_t, GetItemUpdateProgress, (UGCUpdateHandle_t handle, uint64_t* processed, uint64_t* total)) \
    FILLER(SteamAPICall_t, SetUserItemVote, (PublishedFileId_t, bool)) \
    FILLER(SteamAPICall_t, GetUserItemVote, (PublishedFileId_t)) \
    FILLER(SteamAPICall_t, AddItemToFavorites, (uint32_t, PublishedFileId_t)) \
    FILLER(SteamAPICall_t, RemoveItemFromFavorites, (uint32_t, PublishedFileId_t)) \
    CALLED(SteamAPICall_t, SubscribeItem, (PublishedFileId_t id)) \
    CALLED(SteamAPICall_t, UnsubscribeItem, (PublishedFileId_t id)) \
    CALLED(uint32_t, GetNumSubscribedItems, ()) \
    CALLED(uint32_t, GetSubscribedItems, (PublishedFileId_t* ids, uint32_t max)) \
    CALLED(uint32_t, GetItemState, (PublishedFileId_t id)) \
    CALLED(bool, GetItemInstallInfo, (PublishedFileId_t id, uint64_t* size, char* folder, \
        uint32_t folder_size, uint32_t* time_stamp)) \
    CALLED(bool, GetItemDownloadInfo, (PublishedFileId_t id, uint64_t* downloaded, uint64_t* total)) \
    FILLER(bool, DownloadItem, (PublishedFileId_t, bool)) \
    FILLER(bool, BInitWorkshopForGameServer, (uint32_t, const char*)) \
    FILLER(void, SuspendDownloads, (bool)) \
    FILLER(SteamAPICall_t, StartPlaytimeTracking, (PublishedFileId_t*, uint32_t)) \
    FILLER(SteamAPICall_t, StopPlaytimeTracking, (PublishedFileId_t*, uint32_t)) \
    FILLER(SteamAPICall_t, StopPlaytimeTrackingForAllItems, ()) \
    FILLER(SteamAPICall_t, AddDependency, (PublishedFileId_t, PublishedFileId_t)) \
    FILLER(SteamAPICall_t, RemoveDependency, (PublishedFileId_t, PublishedFileId_t)) \
    FILLER(SteamAPICall_t, AddAppDependency, (PublishedFileId_t, uint32_t)) \
    FILLER(SteamAPICall_t, RemoveAppDependency, (PublishedFileId_t, uint32_t)) \
    FILLER(SteamAPICall_t, GetAppDependencies, (PublishedFileId_t)) \
    FILLER(SteamAPICall_t, DeleteItem, (PublishedFileId_t))
