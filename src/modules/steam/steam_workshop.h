// The Steam module's user-generated-content service on the Steam workshop: the subscribed items
// with their install folders, subscribing, publishing and updating items, and the progress of
// downloads and uploads in each item's progress field.
//
// Rules:
// - Everything runs on the main thread (call results inside SteamAPI_RunCallbacks). The three
//   item lists are read and changed under the host lock "STEAM_UGC".
// - Items are the implementation's: the program reads them and never frees them. A successful
//   subscriptions query rebuilds the lists, which frees the items handed out before, with one
//   exception: the item being created or updated stays alive until its last result arrived.
// - One item at a time is created or updated; a second submit takes the place of the first, whose
//   answers still due (creation and update alike) are dropped, so no answer reaches another item.
// - The upload progress is asked with the update handle of the upload in flight, and is shown
//   on the item being uploaded only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/util/array.h"
#include "braxo/braxo.h"
#include "braxo/extension_module.h"
#include "steam_api.h"

constexpr const char* BX_STEAM_UGC_LOCK = "STEAM_UGC";
constexpr const char* BX_STEAM_WORKSHOP_WEB_HOST = "https://steamcommunity.com";

class UGCImplementationSteam;

// Progress of a transfer of `done` of `total` bytes: 5 plus up to 95.
int BXI_SteamTransferProgress(uint64_t done, uint64_t total);
// The tags of an item as they go to Steam: split at ",", one field more than the separators
// that are followed by a character (none for null or empty tags).
std::vector<std::string> BXI_SteamSplitTags(const char* tags);

class CWorkshopItemCreate {
public:
    explicit CWorkshopItemCreate(uint32_t app_id);
    ~CWorkshopItemCreate();
    CWorkshopItemCreate(const CWorkshopItemCreate&) = delete;
    CWorkshopItemCreate& operator=(const CWorkshopItemCreate&) = delete;

    void CreateItem(UGCItem* item);
    void UpdateItem(UGCItem* item, const char* change_note);
    void OnCreateItem(CreateItemResult_t* result, bool io_failure);
    void OnSubmitItemUpdate(SubmitItemUpdateResult_t* result, bool io_failure);

    UGCItem* CurrentItem() const { return current_item_; }
    // The lists let go of the current item: it is freed once its results are in.
    void DetachCurrentItem() { current_detached_ = true; }
    // The handle of the upload in flight, or 0.
    UGCUpdateHandle_t UploadHandle() const { return update_handle_; }

    PublishedFileId_t published_id = 0;

private:
    void SetCurrentItem(UGCItem* item);
    void EndCurrentItem();

    UGCUpdateHandle_t update_handle_ = 0;
    uint32_t app_id_;
    UGCItem* current_item_ = nullptr;
    bool current_detached_ = false;
    SteamCallResult<CWorkshopItemCreate, CreateItemResult_t> create_result_;
    SteamCallResult<CWorkshopItemCreate, SubmitItemUpdateResult_t> update_result_;
};

class CWorkshopSubscriptions {
public:
    CWorkshopSubscriptions(UGCImplementationSteam* owner, uint32_t app_id);
    ~CWorkshopSubscriptions();
    CWorkshopSubscriptions(const CWorkshopSubscriptions&) = delete;
    CWorkshopSubscriptions& operator=(const CWorkshopSubscriptions&) = delete;

    void Refresh();
    void OnQueryCompleted(SteamUGCQueryCompleted_t* result, bool io_failure);

    PublishedFileId_t* ids = nullptr;
    uint32_t count = 0;
    UGCQueryHandle_t query = 0;
    uint32_t app_id;
    bool loaded = false;

private:
    SteamCallResult<CWorkshopSubscriptions, SteamUGCQueryCompleted_t> query_result_;
    UGCImplementationSteam* owner_;
};

class UGCImplementationSteam : public UGCImplementation {
public:
    UGCImplementationSteam() = default;
    ~UGCImplementationSteam() override;
    UGCImplementationSteam(const UGCImplementationSteam&) = delete;
    UGCImplementationSteam& operator=(const UGCImplementationSteam&) = delete;

    int GetType() override { return IMPLEMENTATION_TYPE_UGC; }
    const char* GetName() override { return "Steam"; }
    bool Initialize() override;
    void Shutdown() override {}
    void Update() override;
    bool IsAvailable() override { return item_create_ && subscriptions_; }

    void RefreshSubscriptions() override;
    bool AreSubscriptionsLoaded() override;
    int GetSubscribedItemCount() override;
    UGCItem* GetSubscribedItem(int index) override;
    void Subscribe(const char* published_id) override;
    void Unsubscribe(const char* published_id) override;
    UGCItem* SubmitItem(UGCItem* item) override;
    void OpenWorkshop() override;

    // An owned static path of the item's install folder, or null; also re-roots ugc:// at the
    // folder's parent.
    char* UpdateInstallPath(PublishedFileId_t id);
    // Frees every item of the three lists (but the one still being created or updated).
    void ClearItems();
    static void FreeItem(UGCItem* item);

    void Lock();
    void Unlock();
    BXArray<UGCItem*>& SubscribedItems() { return subscribed_; }
    int CountOwnItems();
    int CountRemovedItems();

private:
    UGCItem* FindSubscribed(const char* published_id, int* index);

    uint32_t app_id_ = 0;
    BXMutex* lock_ = nullptr;
    BXArray<UGCItem*> subscribed_;
    BXArray<UGCItem*> own_;
    BXArray<UGCItem*> removed_;
    CWorkshopItemCreate* item_create_ = nullptr;
    CWorkshopSubscriptions* subscriptions_ = nullptr;
};
