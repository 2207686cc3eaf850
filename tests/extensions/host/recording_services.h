// Recording service implementations, one per service interface: every operation records
// its call with its arguments into g_calls and answers a fixed value the tests know.
#pragma once

#include <string>

#include "support/host_test_env.h"

// These helpers and classes turn service calls into lines of text in g_calls, so a test can
// compare a whole sequence, order included, as plain strings. Recorded holds the common part, and
// the classes below it add the operations of one interface each. The recorders keep no record of
// their own beyond g_calls, so calls from several services end up in one shared order. A program
// that uses the three extern objects must define them once.
inline void Call(const std::string& text) { g_calls.push_back(text); }
// Null cannot go into a std::string, and the marker also keeps it apart from empty text: S("")
// gives "", S(nullptr) gives "<null>".
inline std::string S(const char* text) { return text ? text : "<null>"; }
// Widening to long long lets int arguments through unchanged, so 2147483647 is written in full.
inline std::string N(long long value) { return std::to_string(value); }

// What the recorders hand out: addresses only compared, never read.
extern UGCItem g_item;
// A const object at namespace scope is local to its source file by default; extern here lets the
// one definition serve the other files that include this header.
extern BX_DataBuffer* const g_buffer;
extern BitmapRecord* const g_picture;

// The part every recorder shares: its type, a name, and Initialize, Update and Shutdown
// recorded as "<name>.<call>".
template <class Interface, int kType>
class Recorded : public Interface {
public:
    explicit Recorded(const char* name = "service") : name_(name) {}
    // The fixture uses this number as the key under which its module offers the object.
    int GetType() override { return kType; }
    // The pointer stays good as long as the object lives, because name_ is not changed after
    // construction.
    const char* GetName() override { return name_.c_str(); }
    bool Initialize() override {
        Call(name_ + ".Initialize");
        return false;  // ignored by the host
    }
    void Shutdown() override { Call(name_ + ".Shutdown"); }
    void Update() override { Call(name_ + ".Update"); }

private:
    std::string name_;
};

class Cloud : public Recorded<CloudImplementation, 1> {
public:
    using Recorded::Recorded;
    // The data is taken by its size, so it needs no terminating zero, but it must hold at least
    // size bytes: ("save", "abc", 3) records "WriteFile save abc".
    void WriteFile(const char* name, const void* data, int size) override {
        Call("WriteFile " + S(name) + " " + std::string(static_cast<const char*>(data), size));
    }
    BX_DataBuffer* ReadFile(const char* name) override {
        Call("ReadFile " + S(name));
        return g_buffer;
    }
    void DeleteFile(const char* name) override { Call("DeleteFile " + S(name)); }
};

class Boards : public Recorded<LeaderboardsImplementation, 2> {
public:
    using Recorded::Recorded;
    // player_name is appended as text and must therefore be zero-terminated. A score of 1500 by
    // "ann" from player 1 in "best" gives "SubmitScore 1 1500 ann best".
    void SubmitScore(int player, LeaderboardScore score, const char* category) override {
        Call("SubmitScore " + N(player) + " " + N(score.points) + " " + score.player_name + " " + S(category));
    }
    bool RequestScores(int first, int count, int filter, const char* category) override {
        Call("RequestScores " + N(first) + " " + N(count) + " " + N(filter) + " " + S(category));
        return answer;
    }
    bool RequestScoresAroundUserRank(int player, int count, const char* category) override {
        Call("RequestScoresAroundUserRank " + N(player) + " " + N(count) + " " + S(category));
        return answer;
    }
    const char* GetPlayerId(int player) override {
        Call("GetPlayerId " + N(player));
        return "player";
    }
    bool ReservedQueryA() override {
        Call("ReservedQueryA");
        return true;
    }
    void ReservedCommand(const char* text) override { Call("ReservedCommand " + S(text)); }
    void Login(int player) override { Call("Login " + N(player)); }
    int GetLoginState(int player) override {
        Call("GetLoginState " + N(player));
        return login_state;
    }
    bool ReservedQueryB() override {
        Call("ReservedQueryB");
        return true;
    }
    void ShowLeaderboards(int player, const char* category) override {
        Call("ShowLeaderboards " + N(player) + " " + S(category));
    }
    int ReservedNumber() override {
        Call("ReservedNumber");
        return 31;
    }
    // Public so that a test can switch it between calls; false makes both request methods refuse,
    // though they still record the call.
    bool answer = true;
    // Returned by GetLoginState as it stands. Login does not change it, so a test that wants a
    // logged-in player must set it.
    int login_state = 0;
};

class Achievements : public Recorded<AchievementImplementation, 3> {
public:
    using Recorded::Recorded;
    void UnlockAchievement(int player, const char* id) override { Call("Unlock " + N(player) + " " + S(id)); }
    void SetAchievementProgress(int player, const char* id, int progress) override {
        Call("Progress " + N(player) + " " + S(id) + " " + N(progress));
    }
    bool CanShowAchievements() override {
        Call("CanShow");
        return true;
    }
    void ShowAchievements(int player) override { Call("Show " + N(player)); }
    void SetStatInt(const char* name, int value) override { Call("SetStatInt " + S(name) + " " + N(value)); }
    // Answers 77 whatever the name; values given to SetStatInt are recorded but not stored.
    int GetStatInt(const char* name) override {
        Call("GetStatInt " + S(name));
        return 77;
    }
};

class Social : public Recorded<SocialImplementation, 5> {
public:
    using Recorded::Recorded;
    // The prefix keeps this line apart from the "Login <player>" that Boards records.
    void Login() override { Call("Social.Login"); }
    void Logout() override { Call("Social.Logout"); }
    // Leaves no line in g_calls, unlike the other operations here, so a test cannot see from the
    // list that it was asked.
    int GetLoginState() override { return 2; }
    void SetScore(int score) override { Call("SetScore " + N(score)); }
    void RequestFriendScores() override { Call("RequestFriendScores"); }
    BitmapRecord* GetProfilePicture(const char* id, int size) override {
        Call("GetProfilePicture " + S(id) + " " + N(size));
        return g_picture;
    }
};

class Ugc : public Recorded<UGCImplementation, 6> {
public:
    using Recorded::Recorded;
    bool IsAvailable() override {
        Call("UGC.IsAvailable");
        return true;
    }
    void RefreshSubscriptions() override { Call("Refresh"); }
    // Answers false where IsAvailable answers true, so a call that lands in the wrong one of the
    // two shows in the answer as well as in the recorded line.
    bool AreSubscriptionsLoaded() override {
        Call("AreSubscriptionsLoaded");
        return false;
    }
    int GetSubscribedItemCount() override {
        Call("GetSubscribedItemCount");
        return 3;
    }
    UGCItem* GetSubscribedItem(int index) override {
        Call("GetSubscribedItem " + N(index));
        return &g_item;
    }
    void Subscribe(const char* id) override { Call("Subscribe " + S(id)); }
    void Unsubscribe(const char* id) override { Call("Unsubscribe " + S(id)); }
    // Compares the address only, so "SubmitItem item" proves that the caller's own pointer came
    // through. The answer is g_item even when another item was passed.
    UGCItem* SubmitItem(UGCItem* item) override {
        Call(std::string("SubmitItem ") + (item == &g_item ? "item" : "other"));
        return &g_item;
    }
    void OpenWorkshop() override { Call("OpenWorkshop"); }
};

class Notifications : public Recorded<NotificationImplementation, 7> {
public:
    using Recorded::Recorded;
    void RegisterForLocalNotifications() override { Call("Register"); }
    void RemoveAllLocalNotifications() override { Call("RemoveAll"); }
    void SetLocalNotification(const char* a, const char* b, const char* c, int number) override {
        Call("SetLocal " + S(a) + " " + S(b) + " " + S(c) + " " + N(number));
    }
};

class Statistics : public Recorded<StatisticImplementation, 8> {
public:
    using Recorded::Recorded;
    void ReservedStatisticCall(int32_t a, int32_t b, int32_t c, int32_t d) override {
        Call("Reserved " + N(a) + " " + N(b) + " " + N(c) + " " + N(d));
    }
};

