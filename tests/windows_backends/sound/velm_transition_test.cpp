// Play-list transitions of the mixer: the cut, the cross-fades of 1 and 5 seconds and the
// synchronised cross-fade, which variant the flags choose, and what the caller's id names
// afterwards. Entries are WAV files, so their PCM is known byte for byte.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "windows_backends/sound/mixer_test_env.h"
#include "windows_backends/sound/sound_fixtures.h"
#include "windows_backends/sound/velm_sample.h"

namespace {

class VelmTransitionTest : public MixerTest {
protected:
    void SetUp() override {
        MixerTest::SetUp();
        // Two seconds of mono tone each, held in memory; no tone repeats at a whole second.
        PutTone("a.wav", 440.7);
        PutTone("b.wav", 883.3);
        PutTone("c.wav", 661.9);
        first = VELM_LoadPlayList(PutSound("first.mpl", "res://a.wav\n").c_str());
        second = VELM_LoadPlayList(PutSound("second.mpl", "res://b.wav\nres://c.wav\n").c_str());
        ASSERT_TRUE(first && second);
        ASSERT_EQ(second->entry_count, 2);
    }
    void TearDown() override {
        VELM_FreeSample(first);
        VELM_FreeSample(second);
        MixerTest::TearDown();
    }

    void PutTone(const std::string& name, double hertz) {
        WavFields f;
        f.channels = 1;
        std::string pcm = ToBytes(Tone(2 * 44100, 1, 44100, hertz));
        f.data_size = static_cast<uint32_t>(pcm.size());
        PutSound(name, MakeWav(f, pcm));
    }

    static const VELM_Channel* Channel(int32_t id) {
        for (int slot = 0; slot < 64; ++slot)
            if (VELM_GetChannelSlot(slot)->id == id) return VELM_GetChannelSlot(slot);
        return nullptr;
    }

    // The first half of the channel's buffer holds the entry's PCM from that byte on.
    ::testing::AssertionResult HoldsEntryFrom(int32_t id, const VELM_Sample* entry, int32_t offset) {
        FakeBuffer* buffer = BufferOf(id);
        if (!buffer) return ::testing::AssertionFailure() << "no buffer for id " << id;
        const size_t half = buffer->memory.size() / 2;
        if (offset < 0 || offset + half > static_cast<size_t>(entry->data_size))
            return ::testing::AssertionFailure() << "offset " << offset << " outside the entry";
        if (std::memcmp(buffer->memory.data(), entry->data + offset, half) != 0)
            return ::testing::AssertionFailure() << "buffer differs from the entry at offset " << offset;
        return ::testing::AssertionSuccess();
    }

    VELM_Sample* first = nullptr;
    VELM_Sample* second = nullptr;
};

TEST_F(VelmTransitionTest, CutPlaysTheNewListAtTheStartEntryUnderTheOldId) {
    int32_t id = VELM_Play(first, 0.5f, -0.5f, 1.5f, 0);
    ASSERT_NE(id, 0);
    Step(25);
    FakeBuffer* old_buffer = BufferOf(id);

    VELM_Transition(id, second, 1, 4);
    EXPECT_EQ(VELM_GetSample(id), second);
    EXPECT_FLOAT_EQ(VELM_GetVolume(id), 0.5f);
    EXPECT_FLOAT_EQ(VELM_GetPan(id), -0.5f);
    EXPECT_FLOAT_EQ(VELM_GetPitch(id), 1.0f);
    EXPECT_EQ(VELM_GetVoicesPlaying(), 1);  // the old channel stopped at once
    EXPECT_NE(BufferOf(id), old_buffer);
    EXPECT_FALSE(old_buffer->playing);
    ASSERT_NE(Channel(id), nullptr);
    EXPECT_EQ(Channel(id)->entry_index, 1);
    EXPECT_TRUE(HoldsEntryFrom(id, second->entries[1], 0));
    EXPECT_EQ(BufferOf(id)->pan, VELM_BufferPan(-0.5f));
    // No fade follows a cut.
    Step(25);
    EXPECT_FLOAT_EQ(VELM_GetVolume(id), 0.5f);
}

TEST_F(VelmTransitionTest, SynchronisedCrossFadeStartsWhereTheOldChannelIs) {
    int32_t id = VELM_Play(first, 0.8f, 0.25f, 1.0f, 0);
    ASSERT_NE(id, 0);
    Step(25);
    const VELM_Channel* old_channel = Channel(id);
    ASSERT_NE(old_channel, nullptr);
    const int32_t position = old_channel->stream_position;
    const int64_t played = old_channel->bytes_played;
    ASSERT_GT(position, 0);
    ASSERT_GT(played, 0);

    VELM_Transition(id, second, 1, 136);
    // The caller's id names the new channel; the old one carries the other id.
    const VELM_Channel* fresh = Channel(id);
    ASSERT_NE(fresh, nullptr);
    EXPECT_NE(fresh, old_channel);
    EXPECT_EQ(VELM_GetSample(id), second);
    EXPECT_NEAR(VELM_GetVolume(id), 0.001f, 1e-6);
    EXPECT_FLOAT_EQ(VELM_GetPan(id), 0.25f);
    EXPECT_FLOAT_EQ(VELM_GetPitch(id), 1.0f);
    EXPECT_EQ(fresh->bytes_played, played);
    EXPECT_EQ(fresh->entry_index, 0);  // from entry 0, whatever start entry was asked
    EXPECT_TRUE(HoldsEntryFrom(id, second->entries[0], position));
    EXPECT_EQ(BufferOf(id)->pan, VELM_BufferPan(0.25f));
    EXPECT_TRUE(BufferOf(id)->playing);
    EXPECT_EQ(VELM_GetVoicesPlaying(), 2);
    const int32_t old_id = old_channel->id;
    EXPECT_NE(old_id, id);
    EXPECT_EQ(VELM_GetSample(old_id), first);

    // Five seconds of fades: the new channel up to 1, the old one down and stopped.
    for (int i = 0; i < 40; ++i) Step(25);
    EXPECT_NEAR(VELM_GetVolume(id), 0.2f, 0.02f);
    for (int i = 0; i < 170; ++i) Step(25);
    EXPECT_NEAR(VELM_GetVolume(id), 1.0f, 0.01f);
    EXPECT_EQ(VELM_GetVoicesPlaying(), 1);
    EXPECT_EQ(VELM_GetSample(old_id), nullptr);
}

// Without a variant flag the entry now playing plays to its end; the next one comes from the
// new list (index + 1 modulo its count) and plays from its start.
TEST_F(VelmTransitionTest, WithoutFlagsTheNextEntryComesFromTheNewList) {
    int32_t id = VELM_Play(first, 1.0f, 0.0f, 1.0f, 0);
    ASSERT_NE(id, 0);
    Step(25);
    FakeBuffer* buffer = BufferOf(id);
    VELM_Transition(id, second, 0, 0);
    EXPECT_EQ(VELM_GetSample(id), second);
    EXPECT_EQ(BufferOf(id), buffer);
    EXPECT_EQ(VELM_GetVoicesPlaying(), 1);
    // Two and a half seconds: the old entry has ended and the new list's second entry plays.
    for (int i = 0; i < 100; ++i) Step(25);
    const VELM_Channel* channel = Channel(id);
    ASSERT_NE(channel, nullptr);
    EXPECT_EQ(channel->entry_index, 1);
    EXPECT_EQ(channel->current_entry, second->entries[1]);
    EXPECT_GT(channel->stream_position, 0);
    EXPECT_LT(channel->stream_position, second->entries[1]->data_size);
    // What was read since is the entry's sound from its start, not silence.
    const VELM_Sample* entry = second->entries[1];
    const size_t half = buffer->memory.size() / 2;
    const uint8_t* newest = buffer->memory.data() + (channel->next_half == 0 ? half : 0);
    const int32_t from = channel->stream_position - static_cast<int32_t>(half);
    ASSERT_GE(from, 0);
    EXPECT_EQ(std::memcmp(newest, entry->data + from, half), 0);
}

// Only one variant runs, chosen in the order cut, 5-second cross-fade, synchronised cross-fade,
// 1-second cross-fade.
TEST_F(VelmTransitionTest, FlagsChooseOneVariant) {
    struct Case {
        int flags;
        bool cut;
        float volume_after_one_second;  // of the caller's id
        bool synchronised;
    } cases[] = {
        {4, true, 0.7f, false},   {4 | 32, true, 0.7f, false},  {4 | 136, true, 0.7f, false},
        {32, false, 0.2f, false}, {32 | 136, false, 0.2f, false}, {136, false, 0.2f, true},
        {8, false, 1.0f, false},  {8 | 32, false, 0.2f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        int32_t id = VELM_Play(first, 0.7f, 0.0f, 1.0f, 0);
        ASSERT_NE(id, 0);
        Step(25);
        const int64_t played = Channel(id)->bytes_played;
        VELM_Transition(id, second, 1, c.flags);
        EXPECT_EQ(VELM_GetSample(id), second);
        EXPECT_EQ(VELM_GetVoicesPlaying(), c.cut ? 1 : 2);
        EXPECT_EQ(Channel(id)->bytes_played, c.synchronised ? played : 0);
        for (int i = 0; i < 41; ++i) Step(25);
        EXPECT_NEAR(VELM_GetVolume(id), c.volume_after_one_second, 0.02f);
        VELM_Stop(-1);
        EXPECT_EQ(VELM_GetVoicesPlaying(), 0);
    }
}

}  // namespace
