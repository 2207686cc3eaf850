/*
 * Publishes items to the Steam workshop, mirrors the user's subscriptions in a list and keeps a
 * progress number in the items. A submit copies the program's item and runs as a chain of
 * asynchronous calls: create, then update, then an optional subscribe, with the outcome posted as
 * a host event. A refresh asks Steam for the details of the subscribed ids and rebuilds the lists
 * when the answer arrives. In between, the periodic update polls Steam for install, download and
 * upload state. The publishing helper and the lists share item pointers, so a detached flag
 * decides which of them frees the item being published.
 */
#include "modules/steam/steam_workshop.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "modules/steam/steam_host.h"

namespace {

// Both folder buffers in UpdateInstallPath have this size, and its memcpy from one to the other
// relies on that.
constexpr int kInstallFolderSize = 512;

// The copy comes from malloc and is released with std::free, like the other item texts; null stays
// null.
char* CopyText(const char* text) { return text ? strdup(text) : nullptr; }

const char* Printable(const char* text) { return text ? text : "(null)"; }

// Null and empty ids both count as no id. SubmitItem chooses between creating and updating by
// this, and Update skips items without one.
bool HasId(const UGCItem* item) { return item->published_id && item->published_id[0] != '\0'; }

// Null or text without a leading number gives 0, and parsing stops at the first character that is
// not a digit.
PublishedFileId_t ParseId(const char* text) { return text ? std::strtoull(text, nullptr, 10) : 0; }

void ReplaceBackslashes(char* text) {
    for (; *text; ++text)
        if (*text == '\\') *text = '/';
}

// The event is filled with the failure flag alone, 1 for failed and 0 for success; it does not say
// which item it concerns.
void PostUGCEvent(int failed) {
    BX_Event event;
    g_bx->BX_InitEvent(&event, BX_EVENT_UGC);
    event.payload.ugc.failed = failed;
    g_bx->BX_PostEvent(&event);
}

// A product value as a decimal number: digits up to the first other character, 0 for none,
// capped at the largest app id instead of wrapping.
uint32_t ParseAppId(const char* text) {
    if (!text) return 0;
    uint64_t value = 0;
    for (; *text >= '0' && *text <= '9'; ++text) {
        value = value * 10 + static_cast<uint64_t>(*text - '0');
        // Checking after every digit keeps the sum in range: value is at most 4294967295 before a
        // step, and ten times that plus 9 still fits 64 bits. "12a" gives 12, "4294967296" gives
        // 4294967295.
        if (value > UINT32_MAX) return UINT32_MAX;
    }
    return static_cast<uint32_t>(value);
}

}  // namespace

// An unknown total shows as 5, the same value a transfer starts from. 50 of 200 gives a ratio of
// 0.25, so 5 + 23.75, cut to 28.
int BXI_SteamTransferProgress(uint64_t done, uint64_t total) {
    if (total == 0) return 5;
    if (done >= total) return 100;
    // The division is done in double and then narrowed, so a ratio extremely close to 1 may round
    // up to 1 and show 100 slightly before the last byte.
    float ratio = static_cast<float>(static_cast<double>(done) / static_cast<double>(total));
    if (ratio < 0.0f) ratio = 0.0f;
    if (ratio > 1.0f) ratio = 1.0f;
    return static_cast<int>(5.0f + 95.0f * ratio);
}

// Empty fields in the middle are kept, and one trailing comma adds nothing: "a,b" gives two
// fields, "a," gives just "a", and "a,,b" gives "a", "" and "b".
std::vector<std::string> BXI_SteamSplitTags(const char* tags) {
    std::vector<std::string> fields;
    if (!tags || !*tags) return fields;
    size_t count = 1;
    for (const char* c = tags; *c; ++c)
        if (*c == ',' && c[1] != '\0') ++count;
    const char* start = tags;
    // The loop ends on the field count and not on the end of the text; that is what drops the
    // empty field after a trailing comma.
    while (fields.size() < count) {
        const char* end = std::strchr(start, ',');
        if (!end) end = start + std::strlen(start);
        fields.emplace_back(start, end);
        start = *end ? end + 1 : end;
    }
    return fields;
}

// ---------------------------------------------------------------------------------------------
// Create and update

CWorkshopItemCreate::CWorkshopItemCreate(uint32_t app_id)
    : app_id_(app_id),
      create_result_(this, &CWorkshopItemCreate::OnCreateItem),
      update_result_(this, &CWorkshopItemCreate::OnSubmitItemUpdate) {}

// Both pending answers are cancelled first, because they would call into this object after it is
// gone. An item that is not detached still belongs to a list and is left to it.
CWorkshopItemCreate::~CWorkshopItemCreate() {
    create_result_.Cancel();
    update_result_.Cancel();
    if (current_detached_) UGCImplementationSteam::FreeItem(current_item_);
}

void CWorkshopItemCreate::SetCurrentItem(UGCItem* item) {
    // OnCreateItem passes the same item on to UpdateItem. Returning here keeps its detached flag;
    // going on would free a detached item while it is still being published.
    if (current_item_ == item) return;
    // The answers still due were asked for the earlier item, and either kind would otherwise be
    // applied to this one (its id, its texts sent to the wrong workshop item, its success).
    // Steam goes on with what it was already asked: an update already submitted is applied to
    // its own item, and a creation leaves an empty workshop item that nothing fills.
    if (current_item_ && create_result_.IsActive())
        g_bx->BX_Print(1,
                       "Steam UGC item '%s' was replaced by a newer submit before Steam answered; a workshop item "
                       "Steam creates for it stays empty.",
                       Printable(current_item_->title));
    else if (current_item_ && update_result_.IsActive())
        g_bx->BX_Print(1, "Steam UGC item '%s' was replaced by a newer submit before Steam answered.",
                       Printable(current_item_->title));
    create_result_.Cancel();
    update_result_.Cancel();
    update_handle_ = 0;
    // The earlier item is freed only now, since the messages above still read its title. If it is
    // not detached, a list owns it and it stays alive.
    if (current_detached_) UGCImplementationSteam::FreeItem(current_item_);
    current_detached_ = false;
    current_item_ = item;
}

// A detached item is freed here, so callers must not touch their item pointer afterwards. An item
// still in a list survives and merely stops being the current one.
void CWorkshopItemCreate::EndCurrentItem() {
    update_handle_ = 0;
    if (current_detached_) UGCImplementationSteam::FreeItem(current_item_);
    current_detached_ = false;
    current_item_ = nullptr;
}

void CWorkshopItemCreate::CreateItem(UGCItem* item) {
    ISteamUGC* ugc = SteamUGC();
    const SteamAPICall_t call = ugc ? ugc->CreateItem(app_id_, STEAM_WORKSHOP_FILE_COMMUNITY) : 0;
    // Has to come before create_result_.Set below: switching items cancels both call results and
    // would drop the answer to the new call as well.
    SetCurrentItem(item);
    g_bx->BX_PrintDebug("Creating Steam UGC item '%s'...", Printable(item->title));
    item->progress = 1;
    create_result_.Set(call);
    // No call, no answer: the program hears of the failure now rather than never.
    if (call == 0) {
        PostUGCEvent(1);
        EndCurrentItem();
    }
}

void CWorkshopItemCreate::OnCreateItem(CreateItemResult_t* result, bool io_failure) {
    // Tested before anything is read from the result, which holds no usable answer after an I/O
    // failure.
    if (io_failure) {
        g_bx->BX_PrintDebug("OnCreateItem IO failure.");
        PostUGCEvent(1);
        EndCurrentItem();
        return;
    }
    published_id = result->published_id;
    UGCItem* item = current_item_;
    if (!item) return;
    // The largest 64-bit id has 20 digits, so 32 characters hold it with its terminator.
    char id[32];
    const int written = std::snprintf(id, sizeof(id), "%" PRIu64, static_cast<uint64_t>(result->published_id));
    std::free(item->published_id);
    item->published_id = strdup(written > 0 ? id : "");
    g_bx->BX_PrintDebug("OnCreateItem result %d.", result->result);
    item->progress = 2;
    if (result->result == STEAM_RESULT_TIMEOUT) {
        CreateItem(item);
        PostUGCEvent(1);
        return;
    }
    if (result->result == STEAM_RESULT_OK) {
        // The creation only yields an id; title, texts, tags and content follow with this first
        // update. The success event is posted by OnSubmitItemUpdate, not here.
        UpdateItem(item, "First version.");
        return;
    }
    PostUGCEvent(1);
    EndCurrentItem();
}

// Collects the changes under one update handle and submits them together. It serves both a
// resubmitted item with an id and the second half of a creation. Failing to get a call posts the
// failure event and ends the item at once, as no answer would do it later.
void CWorkshopItemCreate::UpdateItem(UGCItem* item, const char* change_note) {
    g_bx->BX_PrintDebug("Updating Steam UGC item '%s'..", Printable(item->title));
    SetCurrentItem(item);
    // Remembered in the member because OnSubmitItemUpdate subscribes by it.
    published_id = ParseId(item->published_id);
    ISteamUGC* ugc = SteamUGC();
    if (!ugc) {
        PostUGCEvent(1);
        EndCurrentItem();
        return;
    }
    const UGCUpdateHandle_t handle = ugc->StartItemUpdate(app_id_, published_id);
    // Kept so that Update can ask for the progress of this upload; SetCurrentItem and
    // EndCurrentItem set it back to 0.
    update_handle_ = handle;
    ugc->SetItemTitle(handle, item->title);
    ugc->SetItemDescription(handle, item->description);
    // 0 means public and 1 friends only; every other value stays private, the most restrictive
    // choice.
    int visibility = STEAM_VISIBILITY_PRIVATE;
    if (item->visibility == 0) visibility = STEAM_VISIBILITY_PUBLIC;
    if (item->visibility == 1) visibility = STEAM_VISIBILITY_FRIENDS_ONLY;
    ugc->SetItemVisibility(handle, visibility);

    const std::vector<std::string> fields = BXI_SteamSplitTags(item->tags);
    std::vector<const char*> texts;
    // The pointers refer into the strings of fields, so fields must be complete before this loop
    // and must outlive the SetItemTags call.
    for (const std::string& field : fields) texts.push_back(field.c_str());
    const SteamParamStringArray_t tags = {texts.empty() ? nullptr : texts.data(), static_cast<int32_t>(texts.size())};
    if (!ugc->SetItemTags(handle, &tags)) g_bx->BX_Print(1, "Error setting UGC tags '%s'.", Printable(item->tags));

    const char* native_answer = g_bx->BX_CallFunction("GetNativeOSPath", item->content_folder);
    // Copied right away, so the path used below does not depend on how long the host keeps its
    // answer.
    char* native = CopyText(native_answer);
    ugc->SetItemContent(handle, native ? native : "");
    // The preview picture is expected inside the content folder under a fixed name: "/mods/a"
    // gives "/mods/a/preview.jpg".
    std::string preview = native ? native : "";
    preview += "/preview.jpg";
    ugc->SetItemPreview(handle, preview.c_str());
    std::free(native);

    item->progress = 3;
    const SteamAPICall_t call = ugc->SubmitItemUpdate(handle, change_note);
    update_result_.Set(call);
    if (call == 0) {
        PostUGCEvent(1);
        EndCurrentItem();
    }
}

void CWorkshopItemCreate::OnSubmitItemUpdate(SubmitItemUpdateResult_t* result, bool io_failure) {
    if (io_failure || result->result != STEAM_RESULT_OK) {
        PostUGCEvent(1);
        EndCurrentItem();
        return;
    }
    ISteamUGC* ugc = SteamUGC();
    if (current_item_ && current_item_->subscribe_after_submit && ugc) ugc->SubscribeItem(published_id);
    // Must be written before EndCurrentItem, which clears the pointer and may free the item.
    if (current_item_) current_item_->progress = 100;
    EndCurrentItem();
    PostUGCEvent(0);
}

// ---------------------------------------------------------------------------------------------
// Subscriptions

CWorkshopSubscriptions::CWorkshopSubscriptions(UGCImplementationSteam* owner, uint32_t app_id_)
    : app_id(app_id_), query_result_(this, &CWorkshopSubscriptions::OnQueryCompleted), owner_(owner) {}

// With the answer cancelled, OnQueryCompleted will not run to give the query handle back, so it is
// released here.
CWorkshopSubscriptions::~CWorkshopSubscriptions() {
    if (query_result_.IsActive()) {
        query_result_.Cancel();
        if (ISteamUGC* ugc = SteamUGC()) ugc->ReleaseQueryUGCRequest(query);
    }
    delete[] ids;
}

// Starts a new reading of the subscriptions. Until it succeeds, loaded is false and the getters
// report no items, although the old ones stay allocated in the lists.
void CWorkshopSubscriptions::Refresh() {
    ISteamUGC* ugc = SteamUGC();
    loaded = false;
    if (!ugc) return;
    // A query still on its way is replaced: its handle goes back to Steam.
    if (query_result_.IsActive()) {
        query_result_.Cancel();
        ugc->ReleaseQueryUGCRequest(query);
    }
    const uint32_t n = ugc->GetNumSubscribedItems();
    // Without subscriptions there is nothing to query, so the lists are emptied here and the
    // refresh is finished at once.
    if (n == 0) {
        loaded = true;
        owner_->ClearItems();
        return;
    }
    // Leaves room for subscriptions added between the two calls: 10 items give a capacity of 21.
    // The sum is done in 64 bits so that a huge n cannot wrap, and the cap keeps the array of
    // 8-byte ids below 4 GiB.
    const uint64_t capacity64 = 2ull * n + 1;
    const uint32_t capacity = capacity64 > UINT32_MAX / 8 ? UINT32_MAX / 8 : static_cast<uint32_t>(capacity64);
    delete[] ids;
    ids = new PublishedFileId_t[capacity]();
    count = ugc->GetSubscribedItems(ids, capacity);
    // Keeps the count passed to the query within the array, whatever number Steam reports.
    if (count > capacity) count = capacity;
    query = ugc->CreateQueryUGCDetailsRequest(ids, count);
    query_result_.Set(ugc->SendQueryUGCRequest(query));
}

// Rebuilds the subscribed list from the answer. If the query failed, the old lists are left alone
// and loaded stays false, so the getters go on reporting nothing until a later refresh succeeds.
void CWorkshopSubscriptions::OnQueryCompleted(SteamUGCQueryCompleted_t* result, bool io_failure) {
    ISteamUGC* ugc = SteamUGC();
    if (!ugc) return;
    // No answer to read; the handle still goes back to Steam.
    if (io_failure) {
        ugc->ReleaseQueryUGCRequest(query);
        return;
    }
    if (result->result == STEAM_RESULT_OK) {
        // Takes and releases the lock itself, hence the call before Lock. It empties the own and
        // removed lists too, not just the subscribed one.
        owner_->ClearItems();
        owner_->Lock();
        BXArray<UGCItem*>& items = owner_->SubscribedItems();
        for (uint32_t i = 0; i < result->results_returned; ++i) {
            // One record per result; each way out of the loop body has to delete it.
            SteamUGCDetails_t* details = new SteamUGCDetails_t();
            if (!ugc->GetQueryUGCResult(query, i, details)) {
                delete details;
                continue;
            }
            // Guarantees terminated texts for the strdup and print calls below, however full the
            // fields are.
            details->title[sizeof(details->title) - 1] = '\0';
            details->description[sizeof(details->description) - 1] = '\0';
            g_bx->BX_PrintDebug("Item #%d: '%s'", static_cast<int>(i), details->title);
            // The item no longer exists on the workshop, so its subscription is dropped; listed
            // then stays false and it gets no entry.
            if (details->result == STEAM_RESULT_FILE_NOT_FOUND) ugc->UnsubscribeItem(details->published_id);
            uint64_t size = 0;
            uint32_t time_stamp = 0;
            char folder[kInstallFolderSize] = {};
            bool listed = details->result == STEAM_RESULT_OK;
            // An item without install information is left out of the list altogether; a later
            // refresh has to pick it up.
            if (listed && !ugc->GetItemInstallInfo(details->published_id, &size, folder, sizeof(folder), &time_stamp)) {
                g_bx->BX_PrintDebug("Getting install path failed. Is Steam Cloud enabled for the user?");
                listed = false;
            }
            folder[sizeof(folder) - 1] = '\0';
            if (listed && folder[0] != '\0') {
                char id[32];
                std::snprintf(id, sizeof(id), "%" PRIu64, static_cast<uint64_t>(details->published_id));
                UGCItem* item = nullptr;
                // The list was just emptied, so a match means the same id came twice in this
                // answer. The entry is then refilled instead of doubled.
                for (int k = 0; k < items.Count() && !item; ++k)
                    if (items[k]->published_id && std::strcmp(items[k]->published_id, id) == 0) item = items[k];
                if (!item) {
                    // Zeroed memory makes the unset texts null, which FreeItem accepts. It has to
                    // be calloc, because FreeItem releases the item with std::free.
                    item = static_cast<UGCItem*>(std::calloc(1, sizeof(UGCItem)));
                    item->published_id = strdup(id);
                    // Neither 0 nor 1, so UpdateItem would send this value as private.
                    item->visibility = 2;
                    items.Push(item);
                }
                // These are null for a new entry; for a repeated id they hold the texts of the
                // earlier result.
                std::free(item->title);
                std::free(item->description);
                std::free(item->install_folder);
                item->title = strdup(details->title);
                item->description = strdup(details->description);
                char* path = owner_->UpdateInstallPath(details->published_id);
                // A path of fewer than two characters, such as "/", counts as no path. The null
                // stored instead makes Update look the folder up again once the item is installed.
                if (path && std::strlen(path) < 2) {
                    std::free(path);
                    path = nullptr;
                }
                item->install_folder = path;
            }
            delete details;
        }
        loaded = true;
        owner_->Unlock();
    }
    // Comes last because GetQueryUGCResult reads through this handle.
    ugc->ReleaseQueryUGCRequest(query);
}

// ---------------------------------------------------------------------------------------------
// The implementation

UGCImplementationSteam::~UGCImplementationSteam() {
    delete item_create_;  // frees a detached current item
    item_create_ = nullptr;
    delete subscriptions_;
    subscriptions_ = nullptr;
    // A detached current item is in none of these lists, and one that is not detached was left
    // alone by the helper's destructor, so no item is freed twice.
    for (BXArray<UGCItem*>* list : {&subscribed_, &own_, &removed_}) {
        for (int i = 0; i < list->Count(); ++i) FreeItem((*list)[i]);
        list->Clear();
    }
}

// Until this has succeeded once the helpers are null, and submitting or refreshing does nothing. A
// repeated call keeps the existing helpers along with the app id they were made with.
bool UGCImplementationSteam::Initialize() {
    if (!SteamUGC()) return false;
    lock_ = g_bx->threading->BX_Threading_GetMutex(BX_STEAM_UGC_LOCK);
    app_id_ = ParseAppId(g_bx->BX_GetProductValue("steam_app_id"));
    if (app_id_ == 0) {
        g_bx->BX_Print(2, "Not able to read Steam app id from product values. Not initializing UGC.");
        return false;
    }
    if (!item_create_) item_create_ = new CWorkshopItemCreate(app_id_);
    if (!subscriptions_) subscriptions_ = new CWorkshopSubscriptions(this, app_id_);
    g_bx->BX_PrintDebug("Steam UGC init OK.");
    return true;
}

// Does nothing before Initialize has fetched the mutex; the same holds for Unlock.
void UGCImplementationSteam::Lock() {
    if (lock_) g_bx->threading->BX_Threading_LockMutex(lock_);
}

void UGCImplementationSteam::Unlock() {
    if (lock_) g_bx->threading->BX_Threading_UnlockMutex(lock_);
}

// Releases the item and its six texts, all of which must come from malloc. The caller must have
// taken the pointer out of the lists, or be about to clear them.
void UGCImplementationSteam::FreeItem(UGCItem* item) {
    if (!item) return;
    std::free(item->published_id);
    std::free(item->title);
    std::free(item->description);
    std::free(item->tags);
    std::free(item->install_folder);
    std::free(item->content_folder);
    std::free(item);
}

void UGCImplementationSteam::ClearItems() {
    UGCItem* current = item_create_ ? item_create_->CurrentItem() : nullptr;
    Lock();
    for (BXArray<UGCItem*>* list : {&subscribed_, &own_, &removed_}) {
        for (int i = 0; i < list->Count(); ++i) {
            // Its create or update result is still to come and will write into it.
            if ((*list)[i] == current)
                item_create_->DetachCurrentItem();
            else
                FreeItem((*list)[i]);
        }
        // Drops the pointers, including that of a detached item, which from here on belongs to the
        // publishing helper alone.
        list->Clear();
    }
    Unlock();
}

void UGCImplementationSteam::RefreshSubscriptions() {
    if (subscriptions_) subscriptions_->Refresh();
}

bool UGCImplementationSteam::AreSubscriptionsLoaded() { return subscriptions_ && subscriptions_->loaded; }

int UGCImplementationSteam::GetSubscribedItemCount() {
    if (!AreSubscriptionsLoaded()) return 0;
    Lock();
    const int count = subscribed_.Count();
    Unlock();
    return count;
}

// The pointer still belongs to the list and is valid until ClearItems runs; an index out of range
// gives null.
UGCItem* UGCImplementationSteam::GetSubscribedItem(int index) {
    if (!AreSubscriptionsLoaded()) return nullptr;
    Lock();
    UGCItem* item = index >= 0 && index < subscribed_.Count() ? subscribed_[index] : nullptr;
    Unlock();
    return item;
}

int UGCImplementationSteam::CountOwnItems() {
    Lock();
    const int count = own_.Count();
    Unlock();
    return count;
}

int UGCImplementationSteam::CountRemovedItems() {
    Lock();
    const int count = removed_.Count();
    Unlock();
    return count;
}

// The caller must hold the lock. Ids are compared as text, so "0123" does not match "123", and
// index is left untouched when nothing is found.
UGCItem* UGCImplementationSteam::FindSubscribed(const char* published_id, int* index) {
    for (int i = 0; i < subscribed_.Count(); ++i)
        if (subscribed_[i]->published_id && std::strcmp(subscribed_[i]->published_id, published_id) == 0) {
            if (index) *index = i;
            return subscribed_[i];
        }
    return nullptr;
}

void UGCImplementationSteam::Subscribe(const char* published_id) {
    ISteamUGC* ugc = SteamUGC();
    if (!published_id || !ugc) return;
    Lock();
    const bool known = FindSubscribed(published_id, nullptr) != nullptr;
    Unlock();
    if (known) ugc->SubscribeItem(ParseId(published_id));
}

void UGCImplementationSteam::Unsubscribe(const char* published_id) {
    ISteamUGC* ugc = SteamUGC();
    if (!published_id || !ugc) return;
    Lock();
    const bool known = FindSubscribed(published_id, nullptr) != nullptr;
    Unlock();
    if (!known) return;
    ugc->UnsubscribeItem(ParseId(published_id));
    Lock();
    int index = -1;
    // Looked up again because the lock was released around the Steam call, so an earlier position
    // might no longer hold.
    if (UGCItem* item = FindSubscribed(published_id, &index)) {
        subscribed_.RemoveAt(index);
        // Moved rather than freed, so that a pointer the program got from GetSubscribedItem stays
        // valid until the next ClearItems.
        removed_.Push(item);
    }
    Unlock();
}

// Works on a deep copy, so the caller keeps its own item and texts. Null means a missing title,
// description or content folder, or no Initialize yet. A failed Steam call still returns the copy
// and is reported by the event.
UGCItem* UGCImplementationSteam::SubmitItem(UGCItem* item) {
    if (!item_create_ || !item || !item->title || !item->description || !item->content_folder) return nullptr;
    UGCItem* copy = static_cast<UGCItem*>(std::calloc(1, sizeof(UGCItem)));
    copy->published_id = HasId(item) ? strdup(item->published_id) : nullptr;
    copy->title = strdup(item->title);
    copy->description = strdup(item->description);
    // Empty rather than null, so Update, which looks up a folder only when the pointer is null,
    // leaves published items alone.
    copy->install_folder = strdup(item->install_folder ? item->install_folder : "");
    copy->tags = CopyText(item->tags);
    copy->content_folder = strdup(item->content_folder);
    copy->visibility = item->visibility;
    copy->subscribe_after_submit = item->subscribe_after_submit;
    copy->progress = 0;
    if (copy->published_id)
        item_create_->UpdateItem(copy, "Updated.");
    else
        item_create_->CreateItem(copy);
    Lock();
    // The call above may already have failed and ended the item. The copy is still alive then,
    // because only ClearItems marks an item as detached.
    own_.Push(copy);
    Unlock();
    return copy;
}

void UGCImplementationSteam::OpenWorkshop() {
    ISteamFriends* friends = SteamFriends();
    if (!friends) return;
    char url[256];
    std::snprintf(url, sizeof(url), "%s/workshop/browse/?appid=%d&browsesort=trend&section=readytouseitems",
                  BX_STEAM_WORKSHOP_WEB_HOST, static_cast<int>(app_id_));
    friends->ActivateGameOverlayToWebPage(url);
}

// Reads the folder from Steam, points the host's base path at its parent, then asks the host for
// the static form. "C:\w\7\42" makes "C:/w/7" the base and "C:/w/7/42" the path to convert. The
// caller frees the result.
char* UGCImplementationSteam::UpdateInstallPath(PublishedFileId_t id) {
    ISteamUGC* ugc = SteamUGC();
    if (!ugc) return nullptr;
    char folder[kInstallFolderSize] = {};
    uint64_t size = 0;
    uint32_t time_stamp = 0;
    const bool found = ugc->GetItemInstallInfo(id, &size, folder, sizeof(folder), &time_stamp);
    folder[sizeof(folder) - 1] = '\0';
    if (found && folder[0] == '\0') return nullptr;

    char parent[kInstallFolderSize];
    std::memcpy(parent, folder, sizeof(parent));
    ReplaceBackslashes(parent);
    if (char* slash = std::strrchr(parent, '/')) *slash = '\0';
    // A parent of at most one character, as left by "/x" or by an empty folder, does not become
    // the base path.
    if (std::strlen(parent) > 1) g_bx->BX_CallFunction("SetUGCBasePath", parent);

    ReplaceBackslashes(folder);
    // Also ends a failed lookup that left the zeroed buffer as it was.
    if (folder[0] == '\0') return nullptr;
    char* path = CopyText(g_bx->BX_CallFunction("ConvertNativeOSPathToStaticPath", folder));
    g_bx->BX_PrintDebug("Install path: '%s'", Printable(path));
    return path;
}

// Polls Steam for the subscribed and own items and writes their progress, holding the lock
// throughout so that the collected pointers stay valid.
void UGCImplementationSteam::Update() {
    ISteamUGC* ugc = SteamUGC();
    if (!ugc) return;
    Lock();
    BXArray<UGCItem*> items;
    for (int i = 0; i < subscribed_.Count(); ++i) items.Push(subscribed_[i]);
    for (int i = 0; i < own_.Count(); ++i) items.Push(own_[i]);
    const UGCItem* uploading = item_create_ ? item_create_->CurrentItem() : nullptr;
    const UGCUpdateHandle_t upload_handle = item_create_ ? item_create_->UploadHandle() : 0;
    for (int i = 0; i < items.Count(); ++i) {
        UGCItem* item = items[i];
        // An item still waiting for its creation has no id to ask with and keeps the progress
        // CreateItem gave it.
        if (!HasId(item)) continue;
        const PublishedFileId_t id = ParseId(item->published_id);
        const uint32_t state = ugc->GetItemState(id);
        // The state is a set of flags and installed is tested first, so it wins over the download
        // flags.
        if (state & k_EItemStateInstalled) {
            item->progress = 100;
            if (!item->install_folder) {
                char* path = UpdateInstallPath(id);
                if (path && std::strlen(path) > 1) {
                    item->install_folder = path;
                    g_bx->BX_PrintDebug("Install path now: '%s'", path);
                } else {
                    std::free(path);
                }
            }
        } else if (state & (k_EItemStateNeedsUpdate | k_EItemStateDownloading)) {
            // Stays at 5 when Steam has no download figures or does not know the total yet.
            item->progress = 5;
            uint64_t downloaded = 0, total = 0;
            if (ugc->GetItemDownloadInfo(id, &downloaded, &total)) {
                g_bx->BX_PrintDebug("Downloading %d/%d", static_cast<int>(static_cast<uint32_t>(downloaded)),
                                    static_cast<int>(static_cast<uint32_t>(total)));
                if (total != 0) item->progress = BXI_SteamTransferProgress(downloaded, total);
            }
        }
        // Only the upload in flight has a handle to ask with, and it belongs to one item.
        if (item == uploading && upload_handle != 0) {
            uint64_t processed = 0, total = 0;
            if (ugc->GetItemUpdateProgress(upload_handle, &processed, &total) != STEAM_UPDATE_STATUS_INVALID) {
                g_bx->BX_PrintDebug("Uploading %llu/%llu", static_cast<unsigned long long>(processed),
                                    static_cast<unsigned long long>(total));
                // Replaces what the state checks above wrote: an installed item that is being
                // uploaded again shows the upload and not 100.
                item->progress = 5;
                if (total != 0) item->progress = BXI_SteamTransferProgress(processed, total);
            }
        }
    }
    Unlock();
}
