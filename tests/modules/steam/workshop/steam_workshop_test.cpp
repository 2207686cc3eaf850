// The Steam workshop service against the steam_api stand-in: start-up, the subscribed items with
// their install folders, subscribing, the create and update chain with its outcomes, the
// per-frame progress, a refresh while a submit is still waiting for Steam, and a second submit
// while the first one is.
#include "modules/steam/steam_workshop.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "steam_services_env.h"
#include "steam_standin.h"

namespace {

class SteamWorkshopTest : public SteamServicesTest {
protected:
    void TearDown() override {
        // The workshop goes before the base fixture's teardown, the same order as in the tests
        // that restart Steam in a loop: first the workshop, then the session.
        workshop.reset();
        SteamServicesTest::TearDown();
    }

    // The app id has to be in the product values before Initialize, which fails without it. 480
    // then comes back in the logged calls, as in "CreateItem 480 0".
    void Start(const std::string& scenario) {
        product_values["steam_app_id"] = "480";
        call_answers["GetNativeOSPath"] = "/native/content";
        call_answers["ConvertNativeOSPathToStaticPath"] = "ugc://111";
        ASSERT_TRUE(StartSteam(scenario));
        workshop = std::make_unique<UGCImplementationSteam>();
        ASSERT_TRUE(workshop->Initialize());
        ASSERT_TRUE(workshop->IsAvailable());
    }

    // With items subscribed, RefreshSubscriptions only starts a query; the lists are filled when
    // its answer is pumped, so reading them before this wait ends would be too early.
    void Refresh() {
        workshop->RefreshSubscriptions();
        ASSERT_TRUE(PumpUntil([&] { return workshop->AreSubscriptionsLoaded(); }));
    }

    // Waits for the count and then pumps on, so that a surplus event shows up in the result
    // instead of arriving after the check. A wait that runs out is not reported here: the caller
    // sees it as a list that is too short. The copy holds every event since the last clear, not
    // just the new ones.
    std::vector<SteamRecordedEvent> WaitForEvents(size_t count) {
        PumpUntil([&] { return EventCount() >= count; });
        Pump(20);
        std::lock_guard<std::mutex> lock(mutex);
        return events;
    }

    // A record as a program fills it; the texts stay the test's.
    static UGCItem Item(const char* id, const char* tags, int visibility, bool subscribe) {
        // Fields not set below stay zero or null. The texts are literals behind a const_cast, so
        // nothing may free or write to them through this record. A null id asks for a new workshop
        // item, any other id for an update of that item.
        UGCItem item{};
        item.published_id = const_cast<char*>(id);
        item.title = const_cast<char*>("Track");
        item.description = const_cast<char*>("A fast track");
        item.tags = const_cast<char*>(tags);
        item.content_folder = const_cast<char*>("user://track");
        item.visibility = visibility;
        item.subscribe_after_submit = subscribe;
        return item;
    }

    std::unique_ptr<UGCImplementationSteam> workshop;
};

// Calls Initialize directly, because Start asserts that it succeeds. The two halves differ in what
// is missing: first the app id, then the interface.
TEST_F(SteamWorkshopTest, StartUpNeedsTheInterfaceAndAnAppId) {
    ASSERT_TRUE(StartSteam(""));
    auto without_id = std::make_unique<UGCImplementationSteam>();
    EXPECT_FALSE(without_id->Initialize());
    EXPECT_FALSE(without_id->IsAvailable());
    EXPECT_TRUE(Printed("Not able to read Steam app id from product values. Not initializing UGC."));
    // Title, description and folder are all present, so the null answer comes from the failed
    // Initialize and not from the check for required texts.
    UGCItem item = Item(nullptr, nullptr, 0, false);
    EXPECT_EQ(without_id->SubmitItem(&item), nullptr);
    StopSteam();

    // With the id in place, the withheld interface is the only reason left for Initialize to fail.
    product_values["steam_app_id"] = "480";
    ASSERT_TRUE(StartSteam("withhold STEAMUGC_INTERFACE_VERSION010\n"));
    auto without_ugc = std::make_unique<UGCImplementationSteam>();
    EXPECT_FALSE(without_ugc->Initialize());
    EXPECT_FALSE(without_ugc->IsAvailable());
}

TEST_F(SteamWorkshopTest, NoSubscriptionsAreLoadedAtOnce) {
    Start("");
    EXPECT_FALSE(workshop->AreSubscriptionsLoaded());
    // Nothing is pumped here: with no subscribed items there is no answer to wait for, and the
    // call itself has to mark the lists as loaded.
    workshop->RefreshSubscriptions();
    EXPECT_TRUE(workshop->AreSubscriptionsLoaded());
    EXPECT_EQ(workshop->GetSubscribedItemCount(), 0);
    EXPECT_EQ(workshop->GetSubscribedItem(0), nullptr);
}

TEST_F(SteamWorkshopTest, SubscribedItemsAreListedWithTheirInstallFolders) {
    // One item per outcome. 111 has result 1 and an install folder and is listed; 222 has result 9
    // and is unsubscribed; 333 has result 1 but no folder, which gives the install path message;
    // 444 has result 2 and is left out although it has a folder, without being unsubscribed.
    Start(
        "ugc_item 111 1 Red Car\nugc_description 111 Very red\n"
        "ugc_install 111 2048 C:\\Steam\\workshop\\content\\480\\111\n"
        "ugc_item 222 9 Gone\n"
        "ugc_item 333 1 Not installed\n"
        "ugc_item 444 2 Failed\nugc_install 444 1 C:\\x\\444\n");
    Refresh();
    ASSERT_EQ(workshop->GetSubscribedItemCount(), 1);
    UGCItem* item = workshop->GetSubscribedItem(0);
    ASSERT_NE(item, nullptr);
    EXPECT_STREQ(item->published_id, "111");
    EXPECT_STREQ(item->title, "Red Car");
    EXPECT_STREQ(item->description, "Very red");
    EXPECT_STREQ(item->install_folder, "ugc://111");
    EXPECT_EQ(workshop->GetSubscribedItem(1), nullptr);
    EXPECT_EQ(workshop->GetSubscribedItem(-1), nullptr);

    // ugc:// is re-rooted at the parent of the install folder, given with forward slashes.
    bool based = false, converted = false;
    // The flags only show that each call was made with the right path at some point; their order
    // and the other host calls between them are not checked.
    for (const auto& call : calls) {
        based = based || (call.first == "SetUGCBasePath" && call.second == "C:/Steam/workshop/content/480");
        converted = converted || (call.first == "ConvertNativeOSPathToStaticPath" &&
                                  call.second == "C:/Steam/workshop/content/480/111");
    }
    EXPECT_TRUE(based);
    EXPECT_TRUE(converted);
    EXPECT_EQ(Calls("ISteamUGC::UnsubscribeItem"), std::vector<std::string>{"ISteamUGC::UnsubscribeItem 222"});
    EXPECT_TRUE(Debugged("Getting install path failed. Is Steam Cloud enabled for the user?"));
    // The query is released once for the whole answer, even though three of its four items were
    // not listed.
    EXPECT_EQ(Calls("ISteamUGC::ReleaseQueryUGCRequest").size(), 1u);
}

TEST_F(SteamWorkshopTest, SubscribeActsOnListedItemsOnly) {
    Start("ugc_item 111 1 Red\nugc_install 111 1 /w/111\n");
    Refresh();
    // Both calls look the id up in the subscribed list first, so an unknown id never reaches
    // Steam.
    workshop->Subscribe("999");
    workshop->Unsubscribe("999");
    EXPECT_TRUE(Calls("ISteamUGC::SubscribeItem").empty());
    EXPECT_TRUE(Calls("ISteamUGC::UnsubscribeItem").empty());

    workshop->Subscribe("111");
    EXPECT_EQ(Calls("ISteamUGC::SubscribeItem").size(), 1u);
    // Takes effect without pumping: the item moves from the subscribed list to the removed ones at
    // once. That is why the later Subscribe finds nothing and the number of calls stays at one.
    workshop->Unsubscribe("111");
    EXPECT_EQ(Calls("ISteamUGC::UnsubscribeItem"), std::vector<std::string>{"ISteamUGC::UnsubscribeItem 111"});
    EXPECT_EQ(workshop->GetSubscribedItemCount(), 0);
    EXPECT_EQ(workshop->CountRemovedItems(), 1);
    workshop->Subscribe("111");  // now among the removed items
    EXPECT_EQ(Calls("ISteamUGC::SubscribeItem").size(), 1u);
}

TEST_F(SteamWorkshopTest, ANewItemIsCreatedThenUpdatedAndPublished) {
    Start("create_item 1 5005\nsubmit_item 1\n");
    // Two inputs that get adjusted on the way: visibility 7 is sent as 2, and the trailing comma
    // in the tags adds no third, empty tag.
    UGCItem item = Item(nullptr, "fast,red,", 7, true);
    UGCItem* own = workshop->SubmitItem(&item);
    ASSERT_NE(own, nullptr);
    // SubmitItem answers with the workshop's own record. Steam's answers are written there, so the
    // id and progress must be read from it and not from the record passed in.
    EXPECT_NE(own, &item);
    // Read before any pumping, so this is the state while the creation is still waiting: 1 now,
    // 100 once the update has succeeded.
    EXPECT_EQ(own->progress, 1);
    EXPECT_STREQ(own->install_folder, "");
    std::vector<SteamRecordedEvent> got = WaitForEvents(1);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].type, BX_EVENT_UGC);
    EXPECT_EQ(got[0].ugc_failed, 0);
    EXPECT_STREQ(own->published_id, "5005");
    EXPECT_EQ(own->progress, 100);

    EXPECT_EQ(Calls("ISteamUGC::CreateItem"), std::vector<std::string>{"ISteamUGC::CreateItem 480 0"});
    EXPECT_EQ(Calls("ISteamUGC::StartItemUpdate"), std::vector<std::string>{"ISteamUGC::StartItemUpdate 480 5005"});
    // Pairs of a method name and the end of its log line. Only the end is compared, because the
    // update handle stands between the two.
    const std::vector<std::string> expected_suffixes = {
        "SetItemTitle",       " 'Track'",          "SetItemDescription",
        " 'A fast track'",    "SetItemVisibility", " 2",
        "SetItemTags",        " 2 'fast' 'red'",   "SetItemContent",
        " '/native/content'", "SetItemPreview",    " '/native/content/preview.jpg'",
        "SubmitItemUpdate",   " 'First version.'"};
    for (size_t i = 0; i < expected_suffixes.size(); i += 2) {
        // The space after the name keeps a longer method name with the same beginning from
        // matching.
        const std::vector<std::string> lines = Calls("ISteamUGC::" + expected_suffixes[i] + " ");
        ASSERT_EQ(lines.size(), 1u) << expected_suffixes[i];
        const std::string& suffix = expected_suffixes[i + 1];
        EXPECT_EQ(lines[0].compare(lines[0].size() - suffix.size(), suffix.size(), suffix), 0) << lines[0];
    }
    EXPECT_EQ(Calls("ISteamUGC::SubscribeItem"), std::vector<std::string>{"ISteamUGC::SubscribeItem 5005"});
    EXPECT_EQ(workshop->CountOwnItems(), 1);
}

TEST_F(SteamWorkshopTest, AnExistingItemIsUpdatedWithItsOwnNote) {
    // The refused tags are only reported; the update is still submitted and completes with an
    // event.
    Start("submit_item 1\ntags_ok 0\n");
    // An item that already has an id skips CreateItem and goes straight to the update, with the
    // note 'Updated.' in place of 'First version.'. Null tags are sent as a list of 0 entries.
    UGCItem item = Item("777", nullptr, 1, false);
    UGCItem* own = workshop->SubmitItem(&item);
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(WaitForEvents(1).size(), 1u);
    EXPECT_TRUE(Calls("ISteamUGC::CreateItem").empty());
    ASSERT_EQ(Calls("ISteamUGC::SubmitItemUpdate").size(), 1u);
    EXPECT_NE(Calls("ISteamUGC::SubmitItemUpdate")[0].find("'Updated.'"), std::string::npos);
    EXPECT_NE(Calls("ISteamUGC::SetItemVisibility")[0].find(" 1"), std::string::npos);
    EXPECT_NE(Calls("ISteamUGC::SetItemTags")[0].find(" 0"), std::string::npos);
    EXPECT_TRUE(Printed("Error setting UGC tags '(null)'."));
    EXPECT_TRUE(Calls("ISteamUGC::SubscribeItem").empty());
}

// The final progress tells how far each chain got: 1 while no create answer was accepted, 2 after
// a refused creation, 3 once the update was submitted but did not succeed.
TEST_F(SteamWorkshopTest, FailedCreatesAndUpdatesPostAFailure) {
    struct Case {
        const char* scenario;
        bool io_failure;
        int creates;  // CreateItem calls; a timeout is retried as long as it lasts
        bool retried;
        int updates;  // SubmitItemUpdate calls
        int progress;
    } cases[] = {
        {"create_item 2 0\n", false, 1, false, 0, 2},
        {"create_item 16 0\n", false, 2, true, 0, 1},  // retried, and a failure is still posted
        {"create_item 1 0\n", true, 1, false, 0, 1},
        {"create_item 1 0\nsubmit_item 2\n", false, 1, false, 1, 3},
    };
    for (const Case& c : cases) {
        Start(c.scenario);
        // Has to come after Start and before SubmitItem, so that the failure falls on the create
        // call. The scenario's result of 1 then must not count as a success.
        if (c.io_failure) SteamStandIn_Control("io_failure_next 1");
        // Asks for a subscription in every case, so the check for no SubscribeItem call shows that
        // a failure suppresses it.
        UGCItem item = Item(nullptr, "a", 0, true);
        UGCItem* own = workshop->SubmitItem(&item);
        ASSERT_NE(own, nullptr);
        std::vector<SteamRecordedEvent> got = WaitForEvents(1);
        // At least one and not exactly one, as a retried creation can post further failures while
        // the test pumps.
        ASSERT_GE(got.size(), 1u) << c.scenario;
        EXPECT_EQ(got[0].ugc_failed, 1) << c.scenario;
        const int creates = static_cast<int>(Calls("ISteamUGC::CreateItem").size());
        // How often a timed-out creation is retried depends on how long the pumping lasts, so the
        // table's number is only a lower limit there.
        if (c.retried)
            EXPECT_GE(creates, c.creates) << c.scenario;
        else
            EXPECT_EQ(creates, c.creates) << c.scenario;
        EXPECT_EQ(static_cast<int>(Calls("ISteamUGC::SubmitItemUpdate").size()), c.updates) << c.scenario;
        EXPECT_EQ(own->progress, c.progress) << c.scenario;
        EXPECT_TRUE(Calls("ISteamUGC::SubscribeItem").empty());
        if (c.io_failure) EXPECT_TRUE(Debugged("OnCreateItem IO failure."));
        // Each case needs a clean start. Calls counts over the whole log, and an event left from
        // the case before would satisfy WaitForEvents at once.
        workshop.reset();
        StopSteam();
        std::remove((base_ + "/steam/calls.log").c_str());
        std::lock_guard<std::mutex> lock(mutex);
        events.clear();
    }
}

TEST_F(SteamWorkshopTest, ItemsWithoutTheirRequiredTextsAreRefused) {
    Start("");
    UGCItem item = Item(nullptr, nullptr, 0, false);
    item.content_folder = nullptr;
    EXPECT_EQ(workshop->SubmitItem(&item), nullptr);
    // Filled afresh so that the title is the only text missing; the folder was cleared for the
    // check before.
    item = Item(nullptr, nullptr, 0, false);
    item.title = nullptr;
    EXPECT_EQ(workshop->SubmitItem(&item), nullptr);
    EXPECT_EQ(workshop->SubmitItem(nullptr), nullptr);
    EXPECT_TRUE(Calls("ISteamUGC::CreateItem").empty());
    EXPECT_EQ(workshop->CountOwnItems(), 0);
}

TEST_F(SteamWorkshopTest, TheFramePassShowsInstallDownloadAndUploadProgress) {
    // A listed item is installed; the own items 555 and 666 (published in this run) download.
    Start(
        "ugc_item 111 1 Installed\nugc_install 111 1 C:\\w\\111\n"
        "ugc_state 555 16\nugc_download 555 30 120\nugc_state 666 8\nugc_download 666 0 0\n"
        "submit_item 1\nugc_update_progress 3 100 200\n");
    Refresh();
    ASSERT_EQ(workshop->GetSubscribedItemCount(), 1);
    UGCItem* installed = workshop->GetSubscribedItem(0);
    // The workshop allocated this text and still owns the field, so the pointer has to be cleared
    // after the free or the same memory would be freed again with the item.
    std::free(installed->install_folder);  // as when the install info was missing at refresh
    installed->install_folder = nullptr;
    // Differs from the answer given during the refresh, which proves that Update looked the folder
    // up again.
    call_answers["ConvertNativeOSPathToStaticPath"] = "ugc://111-now";
    UGCItem downloading_item = Item("555", nullptr, 0, false);
    // Submitted back to back without pumping. Only one submit can wait at a time, but both records
    // stay among the own items, and Update shows download progress on both.
    UGCItem* downloading = workshop->SubmitItem(&downloading_item);
    UGCItem updating_item = Item("666", nullptr, 0, false);
    UGCItem* updating = workshop->SubmitItem(&updating_item);
    ASSERT_TRUE(downloading && updating);
    ASSERT_EQ(WaitForEvents(1).size(), 1u);  // the second submit took the first one's place

    workshop->Update();
    EXPECT_EQ(installed->progress, 100);
    EXPECT_STREQ(installed->install_folder, "ugc://111-now");
    EXPECT_TRUE(Debugged("Install path now: 'ugc://111-now'"));
    EXPECT_EQ(downloading->progress, 28) << "5 + 95 x 30/120, truncated";
    EXPECT_TRUE(Debugged("Downloading 30/120"));
    // Item 666 reports 0 of 0 bytes. A total of zero gives the base value 5 instead of a division
    // by zero.
    EXPECT_EQ(updating->progress, 5);
    // No upload in flight: nobody asks for upload progress.
    EXPECT_TRUE(Calls("ISteamUGC::GetItemUpdateProgress").empty());

    // An update in flight is asked about with its own update handle and shown on its item only.
    UGCItem item = Item("777", nullptr, 0, false);
    // Nothing may be pumped between this submit and the Update below: the submit's answer would
    // end the upload, and there would be no progress to ask for.
    UGCItem* uploading = workshop->SubmitItem(&item);
    ASSERT_NE(uploading, nullptr);
    const std::string prefix = "ISteamUGC::SetItemTitle ";
    const std::vector<std::string> titles = Calls(prefix);
    ASSERT_FALSE(titles.empty());
    // Takes the word after the method name from the newest title line: from
    // "ISteamUGC::SetItemTitle 7 'Track'" it cuts out "7". The last line is used because the two
    // earlier submits logged titles too.
    const std::string handle =
        titles.back().substr(prefix.size(), titles.back().find(' ', prefix.size()) - prefix.size());
    workshop->Update();
    EXPECT_EQ(Calls("ISteamUGC::GetItemUpdateProgress"),
              std::vector<std::string>{"ISteamUGC::GetItemUpdateProgress " + handle});
    // 95 x 100/200 is 47.5, so the sum of 52.5 is cut to 52.
    EXPECT_EQ(uploading->progress, 52) << "5 + 95 x 100/200";
    EXPECT_EQ(downloading->progress, 28);
    EXPECT_TRUE(Debugged("Uploading 100/200"));
}

TEST(SteamWorkshopRules, TransferProgressAndTags) {
    // Progress is 5 + 95 x done/total, truncated: 1 of 3 gives 5 + 31.67, so 36. More done than
    // the total, as 150 of 100, stays at 100, and a total of 0 gives 5.
    struct Progress {
        uint64_t done, total;
        int progress;
    } progress[] = {{30, 120, 28}, {0, 100, 5}, {100, 100, 100}, {150, 100, 100}, {1, 3, 36}, {5, 0, 5}};
    for (const Progress& p : progress)
        EXPECT_EQ(BXI_SteamTransferProgress(p.done, p.total), p.progress) << p.done << "/" << p.total;

    // A comma ends a field, even an empty one, while text after the last comma counts only if
    // there is some. So "a,b," has two fields, "a,,b" has three, and "," has a single empty one.
    struct Tags {
        const char* tags;
        std::vector<std::string> fields;
    } tags[] = {
        {nullptr, {}},     {"", {}},    {"a", {"a"}}, {"a,b,", {"a", "b"}}, {"a,,b", {"a", "", "b"}},
        {",a", {"", "a"}}, {",", {""}},
    };
    for (const Tags& t : tags) EXPECT_EQ(BXI_SteamSplitTags(t.tags), t.fields) << (t.tags ? t.tags : "(null)");
}

TEST_F(SteamWorkshopTest, ARefreshKeepsThePendingSubmitAlive) {
    Start("ugc_item 111 1 Red\nugc_install 111 1 /w/111\ncreate_item 1 6006\nsubmit_item 1\n");
    UGCItem item = Item(nullptr, "x", 0, false);
    UGCItem* own = workshop->SubmitItem(&item);
    ASSERT_NE(own, nullptr);
    // The refresh's answer frees the lists while the item's update answer is still to come, and
    // that answer then writes into the item.
    workshop->RefreshSubscriptions();
    // The own record is not read from here on, because the refresh's answer empties the list that
    // held it. The event and the call log have to show the outcome instead.
    std::vector<SteamRecordedEvent> got = WaitForEvents(1);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].ugc_failed, 0) << "the submit still completes";
    EXPECT_TRUE(workshop->AreSubscriptionsLoaded());
    EXPECT_EQ(workshop->CountOwnItems(), 0);
    EXPECT_EQ(Calls("ISteamUGC::StartItemUpdate"), std::vector<std::string>{"ISteamUGC::StartItemUpdate 480 6006"});
}

// A new item and an update of item 777 submitted before Steam answered either, in both orders:
// the last submit completes on its own item, and the answers still due to the first one (its
// creation, or its update) reach no item: no id, no texts, no subscription, no success.
TEST_F(SteamWorkshopTest, ASecondSubmitDropsTheAnswersDueToTheFirst) {
    // The orders differ in what Steam has already been sent. An update of 777 starts inside
    // SubmitItem, so it is logged even when replaced; a new item's update waits for its creation,
    // so when replaced it never starts.
    struct Case {
        bool new_first;
        std::vector<std::string> updates;  // per StartItemUpdate: id, title and change note sent
        const char* subscribed;
        const char* replaced;  // the warning
    } cases[] = {
        {true, {"777 'Old' 'Updated.'"}, "777",
         "Steam UGC item 'Fresh' was replaced by a newer submit before Steam answered; a workshop item Steam creates "
         "for it stays empty."},
        {false, {"777 'Old' 'Updated.'", "5005 'Fresh' 'First version.'"}, "5005",
         "Steam UGC item 'Old' was replaced by a newer submit before Steam answered."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.new_first ? "new item, then 777" : "777, then new item");
        Start("create_item 1 5005\nsubmit_item 1\n");
        UGCItem fresh_item = Item(nullptr, "new", 0, !c.new_first);
        fresh_item.title = const_cast<char*>("Fresh");
        UGCItem old_item = Item("777", "old", 1, c.new_first);  // only the second one subscribes
        old_item.title = const_cast<char*>("Old");
        // No pumping between the two submits, so the first one's answer is still due when the
        // second takes its place.
        UGCItem* first = workshop->SubmitItem(c.new_first ? &fresh_item : &old_item);
        UGCItem* second = workshop->SubmitItem(c.new_first ? &old_item : &fresh_item);
        ASSERT_TRUE(first && second);
        UGCItem* fresh = c.new_first ? first : second;
        UGCItem* old = c.new_first ? second : first;

        WaitForEvents(1);
        Pump(50);  // a late answer to the first submit would come now
        // Returns all events so far, including any that came during the extra pumping, so a size
        // of 1 means the first submit posted nothing.
        const std::vector<SteamRecordedEvent> got = WaitForEvents(1);
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(got[0].ugc_failed, 0);
        EXPECT_EQ(second->progress, 100);
        EXPECT_STREQ(old->published_id, "777");
        if (c.new_first) {
            // The creation's answer was dropped: the record keeps its null id and the progress it
            // had right after the submit.
            EXPECT_EQ(fresh->published_id, nullptr);
            EXPECT_EQ(fresh->progress, 1);
        } else {
            EXPECT_STREQ(fresh->published_id, "5005");
            // The update had been submitted, which sets 3, but its success never reached the
            // record, or this would be 100.
            EXPECT_EQ(old->progress, 3);
        }

        std::vector<std::string> updates;
        // Rebuilds one text per update from the flat log. A StartItemUpdate line opens an entry
        // with its id, and the title and submit lines after it are added to that entry, giving
        // "777 'Old' 'Updated.'".
        for (const std::string& line : Calls("ISteamUGC::")) {
            const std::string start = "ISteamUGC::StartItemUpdate 480 ";
            if (line.compare(0, start.size(), start) == 0) {
                // 24 and 28 are the lengths of the two names with their trailing space and must
                // change with them. Lines before the first StartItemUpdate have no entry to go to
                // and are skipped.
                updates.push_back(line.substr(start.size()));
            } else if (!updates.empty() && (line.compare(0, 24, "ISteamUGC::SetItemTitle ") == 0 ||
                                            line.compare(0, 28, "ISteamUGC::SubmitItemUpdate ") == 0)) {
                // Cuts at the second space, which drops the method name and the update handle but
                // keeps a space as the separator.
                updates.back() += line.substr(line.find(' ', line.find(' ') + 1));
            }
        }
        EXPECT_EQ(updates, c.updates);
        EXPECT_EQ(Calls("ISteamUGC::SubscribeItem"),
                  std::vector<std::string>{std::string("ISteamUGC::SubscribeItem ") + c.subscribed});
        EXPECT_TRUE(Printed(c.replaced));

        workshop.reset();
        StopSteam();
        std::remove((base_ + "/steam/calls.log").c_str());
        std::lock_guard<std::mutex> lock(mutex);
        events.clear();
    }
}

TEST_F(SteamWorkshopTest, OpenWorkshopShowsTheAppsWorkshopPage) {
    Start("");
    workshop->OpenWorkshop();
    const std::vector<std::string> pages = Calls("ISteamFriends::ActivateGameOverlayToWebPage");
    ASSERT_EQ(pages.size(), 1u);
    // The closing quote belongs to the log's quoting of texts, so matching it also proves that
    // nothing follows the last parameter.
    EXPECT_NE(pages[0].find("/workshop/browse/?appid=480&browsesort=trend&section=readytouseitems'"), std::string::npos)
        << pages[0];
}

}  // namespace
