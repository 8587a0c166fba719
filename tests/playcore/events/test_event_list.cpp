// The ten classifiers, the axis channels using up the trigger flags (in the
// classified track, never in the samples), the event start rule over frames and over samples, the
// list and drawing flags, the graph's marks and the event jump search; and the events of a
// generated recording as the viewer loads it.
#include "TestSupport.h"
#include "playcore/ClassifiedTrack.h"
#include "playcore/EventList.h"
#include "playcore/SensorTrack.h"
#include "synth/Synth.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace playcore;

namespace {

AccelSample Sample(int axis, int flagCode, int high = 0, int low = 0, int reserved = 0) {
    AccelSample s;
    s.axisCode = axis;
    s.flagCode = flagCode;
    s.flagHigh = high;
    s.flagLow = low;
    s.reserved = reserved;
    return s;
}

// Samples one per position (frame i shows sample i), frames 0, 1, 2 ...
std::vector<AccelSample> Samples(const std::vector<AccelSample>& in) {
    std::vector<AccelSample> out = in;
    for (std::size_t i = 0; i < out.size(); ++i) {
        out[i].index = static_cast<int32_t>(i);
        out[i].frame = static_cast<int32_t>(i);
    }
    return out;
}

std::vector<int32_t> Identity(std::size_t n) {
    std::vector<int32_t> map(n);
    for (std::size_t i = 0; i < n; ++i) {
        map[i] = static_cast<int32_t>(i);
    }
    return map;
}

struct Found {
    int32_t position;
    int type;
    int channel;
    friend bool operator==(const Found&, const Found&) = default;
};

std::vector<Found> Brief(const EventList& list) {
    std::vector<Found> out;
    for (const EventEntry& e : list) {
        out.push_back({e.position, e.type, e.channel});
    }
    return out;
}

void PrintTo(const Found& f, std::ostream* os) {
    *os << "{pos " << f.position << ", type " << f.type << ", ch " << f.channel << "}";
}

} // namespace

TEST(EventClassifier, TableOfChannels) {
    struct Case {
        AccelSample sample;
        int channel;
        int on;  // marker switch on
        int off; // marker switch off
    };
    const Case cases[] = {
        // Each axis channel takes its own band's axis: front-back (Y),
        // left-right (X), up-down (Z).
        {Sample(kAxisY, -1), 0, 0, -1},    {Sample(kAxisZ, -1), 0, -1, -1},
        {Sample(kAxisX, -1), 0, -1, -1},   {Sample(kAxisX, -1), 1, 2, -1},
        {Sample(kAxisZ, -1), 2, 3, -1},    {Sample(kAxisY, -1), 2, -1, -1},
        {Sample(0, 5), 3, 5, 5},           {Sample(0, 6), 4, 6, 6},
        {Sample(0, 7), 5, 7, -1},          {Sample(0, 5), 5, -1, -1},
        {Sample(0, -1, 0, 0, 8), 6, 8, 8}, {Sample(0, -1, 0, 0, 0), 6, -1, -1},
        {Sample(0, -1, 10, 9), 7, 9, -1},  {Sample(0, -1, 9, 10), 7, -1, -1},
        {Sample(0, -1, 8, 8), 8, 10, -1},  {Sample(0, -1, 9, 8), 8, 10, -1},
        {Sample(0, -1, 10, 8), 8, -1, -1}, {Sample(0, 11), 9, 11, 11},
        {Sample(0, 12), 9, 12, 12},        {Sample(0, 13), 9, 13, 13},
        {Sample(0, 14), 9, -1, -1},        {Sample(kAxisY, 5), 10, -1, -1},
        {Sample(kAxisY, 5), -1, -1, -1},
    };
    for (const Case& c : cases) {
        AccelSample a = c.sample;
        AccelSample b = c.sample;
        EXPECT_EQ(ClassifyEvent(c.channel, a, true), c.on) << "channel " << c.channel;
        EXPECT_EQ(ClassifyEvent(c.channel, b, false), c.off) << "channel " << c.channel;
    }
}

TEST(EventClassifier, AxisDetectorsUseUpTheTriggerFlag) {
    // A sample recognised by axis loses its flag code; the flag channels then
    // no longer see it. Without the switch the axis channel recognises
    // nothing and leaves the flag alone. The sample itself never changes.
    for (int channel = 0; channel < 3; ++channel) {
        for (int flag : {5, 6, 7, 11}) {
            const int axes[3] = {kAxisY, kAxisX, kAxisZ};
            const AccelSample s = Sample(axes[channel], flag);
            const std::vector<AccelSample> one = Samples({s});
            EXPECT_EQ(ClassifyEvent(channel, s, false), -1);
            EXPECT_EQ(AxisChannel(s, false), -1);
            ClassifiedTrack quiet(one, Identity(1), false);
            quiet.UseUpFlags(EventChannelFlags{});
            EXPECT_GE(ClassifyEvent(channel, s, true), 0);
            EXPECT_EQ(AxisChannel(s, true), channel);
            ClassifiedTrack t(one, Identity(1), true);
            t.UseUpFlags(EventChannelFlags{});
            for (int later : {3, 4, 5, 9}) {
                EXPECT_EQ(ClassifyEvent(later, s, true, true), -1) << later;
                EXPECT_EQ(t.Type(0, later), -1) << later;
                EXPECT_EQ(quiet.Type(0, later), ClassifyEvent(later, s, false)) << later;
            }
            EXPECT_EQ(t.Type(0, channel), ClassifyEvent(channel, s, true));
            EXPECT_EQ(one[0].flagCode, flag);
        }
    }
    // A used-up flag leaves the other channels alone.
    const AccelSample s = Sample(kAxisY, 5, 10, 9);
    EXPECT_EQ(ClassifyEvent(7, s, true, true), 9);
    EXPECT_EQ(ClassifyEvent(3, s, true, false), 5);
}

TEST(EventClassifier, TypeChannelsRowsAndSwitch) {
    const int channels[kMarkerTypeCount] = {-1, -1, -1, -1, -1, -1, 4, 5, 6, 7, 8, 9, 9, 9};
    const int rows[kMarkerTypeCount] = {1, 1, 0, 2, 2, 3, 3, 3, 3, 3, 3, 4, 5, 6};
    for (int t = 0; t < kMarkerTypeCount; ++t) {
        EXPECT_EQ(MarkerTypeChannel(t), channels[t]) << t;
        EXPECT_EQ(MarkerRow(t), rows[t]) << t;
    }
    EXPECT_FALSE(MarkerSwitchForName("001_093000P_M.MP4"));
    EXPECT_FALSE(MarkerSwitchForName("001_093000t_R.MP4"));
    EXPECT_TRUE(MarkerSwitchForName("001_093000S_M.MP4"));
    EXPECT_TRUE(MarkerSwitchForName("001_093000G_M.MP4"));
    EXPECT_TRUE(MarkerSwitchForName("no trigger.mp4"));
}

TEST(EventList, StartsOfRunsOverFrames) {
    // Samples 0..5; eight frames, frames 2-3 and 6-7 repeat a sample.
    std::vector<AccelSample> s = Samples({Sample(kAxisY, -1), Sample(kAxisY, -1), Sample(0, 5),
                                          Sample(0, 5), Sample(0, -1), Sample(kAxisX, 5)});
    const std::vector<int32_t> map{0, 1, 2, 2, 3, 4, 5, 5};
    const EventList list = BuildEventList(s, map, EventChannelFlags{}, true);
    // Frame 0 starts an axis run (the first position always starts); the
    // flag-5 run of samples 2-3 starts once at frame 2; sample 5 is taken by
    // its axis, so its flag never shows.
    EXPECT_EQ(Brief(list), (std::vector<Found>{{0, 0, 0}, {2, 5, 3}, {6, 2, 1}}));
    EXPECT_EQ(list[1].sample, 2);
    EXPECT_EQ(list[1].frame, 2);
    EXPECT_EQ(list[2].jumpFrame, 6);
    EXPECT_EQ(s[5].flagCode, 5) << "the walk leaves the samples as read";
}

TEST(EventList, FewerFramesThanSamplesWalksSamples) {
    std::vector<AccelSample> s = Samples({Sample(0, -1), Sample(0, 7), Sample(0, 7), Sample(0, -1),
                                          Sample(0, 7), Sample(kAxisZ, -1)});
    for (AccelSample& a : s) {
        a.frame /= 2; // two samples per frame
    }
    const std::vector<int32_t> map{0, 2, 4};
    const SensorPositions positions(s.size(), map);
    EXPECT_TRUE(positions.bySample());
    EXPECT_EQ(positions.count(), 6);
    EXPECT_EQ(positions.SampleAt(5), 5);
    EXPECT_EQ(positions.SampleAt(6), -1);
    const EventList list = BuildEventList(s, map, EventChannelFlags{}, true);
    EXPECT_EQ(Brief(list), (std::vector<Found>{{1, 7, 5}, {4, 7, 5}, {5, 3, 2}}));
    EXPECT_EQ(list[1].frame, 2);
    EXPECT_EQ(list[1].jumpFrame, 2); // walked by samples: the sample's frame
}

TEST(EventList, PositionsOfEmptyAndDegenerateTracks) {
    std::vector<AccelSample> none;
    const std::vector<int32_t> noMap;
    EXPECT_EQ(SensorPositions(0, noMap).count(), 0);
    EXPECT_TRUE(BuildEventList(none, noMap, EventChannelFlags{}, true).empty());
    // Samples but no frame map: walked per sample.
    std::vector<AccelSample> one = Samples({Sample(0, 5)});
    EXPECT_EQ(Brief(BuildEventList(one, noMap, EventChannelFlags{}, true)),
              (std::vector<Found>{{0, 5, 3}}));
    // A map entry pointing nowhere (or past the list) is no event.
    const std::vector<int32_t> holes{-1, 7, 0};
    const SensorPositions p(one.size(), holes);
    EXPECT_EQ(p.SampleAt(0), -1);
    EXPECT_EQ(p.SampleAt(1), -1);
    EXPECT_EQ(Brief(BuildEventList(one, holes, EventChannelFlags{}, true)),
              (std::vector<Found>{{2, 5, 3}}));
}

TEST(EventList, FirstRecognisingChannelEndsTheWalk) {
    // One sample flagged three ways: the axis channel wins; with it off the
    // flag channel takes the sample, then the nibble channel.
    const AccelSample busy = Sample(kAxisY, 5, 10, 9);
    {
        std::vector<AccelSample> s = Samples({busy});
        EXPECT_EQ(Brief(BuildEventList(s, Identity(1), EventChannelFlags{}, true)),
                  (std::vector<Found>{{0, 0, 0}}));
    }
    {
        std::vector<AccelSample> s = Samples({busy});
        EventChannelFlags f;
        f.Set(0, false);
        EXPECT_EQ(Brief(BuildEventList(s, Identity(1), f, true)), (std::vector<Found>{{0, 5, 3}}));
        f.Set(3, false);
        EXPECT_EQ(Brief(BuildEventList(s, Identity(1), f, true)), (std::vector<Found>{{0, 9, 7}}));
    }
    // A recognised sample whose type is not listed appends nothing and still
    // ends the walk.
    {
        std::vector<AccelSample> s = Samples({Sample(0, 7, 10, 9)});
        EventChannelFlags f;
        f.list[5] = false;
        EXPECT_TRUE(BuildEventList(s, Identity(1), f, true).empty());
    }
}

TEST(EventList, ToggledAxisChannelConsumesForGood) {
    // With the front-back channel off the flag shows; turning it on consumes
    // the flag, and it stays consumed when the channel goes off again.
    const std::vector<AccelSample> s = Samples({Sample(0, -1), Sample(kAxisY, 5)});
    ClassifiedTrack t(s, Identity(2), true);
    EventChannelFlags f;
    f.Set(0, false);
    t.UseUpFlags(f);
    EXPECT_EQ(Brief(BuildEventList(t, f)), (std::vector<Found>{{1, 5, 3}}));
    f.Set(0, true);
    t.UseUpFlags(f);
    EXPECT_EQ(Brief(BuildEventList(t, f)), (std::vector<Found>{{1, 0, 0}}));
    f.Set(0, false);
    t.UseUpFlags(f);
    EXPECT_TRUE(BuildEventList(t, f).empty());
    // The graph reads the same result.
    EXPECT_TRUE(CollectGraphMarks(t, f).markers.empty());
}

TEST(EventList, GraphMarksEveryChannelAndBlocks) {
    std::vector<AccelSample> s =
        Samples({Sample(0, -1, 0, 0, 8), Sample(0, -1, 0, 0, 8), Sample(0, 5, 10, 9), Sample(0, -1),
                 Sample(0, 11), Sample(0, 12)});
    const GraphMarks m = CollectGraphMarks(s, Identity(6), EventChannelFlags{}, true);
    EXPECT_EQ(m.positions, 6);
    EXPECT_FALSE(m.bySample);
    // Unlike the list, a position carries the markers of every channel.
    EXPECT_EQ(Brief(m.markers),
              (std::vector<Found>{{0, 8, 6}, {2, 5, 3}, {2, 9, 7}, {4, 11, 9}, {5, 12, 9}}));
    EXPECT_EQ(m.blocks, (std::vector<int32_t>{0, 1}));

    EventChannelFlags f;
    f.Set(6, false);
    f.Set(9, false);
    const GraphMarks less = CollectGraphMarks(s, Identity(6), f, false);
    EXPECT_EQ(Brief(less.markers), (std::vector<Found>{{2, 5, 3}}));
    EXPECT_TRUE(less.blocks.empty());
}

TEST(EventList, JumpSearchSkipsHiddenChannelsAndWraps) {
    EventList list;
    for (auto [frame, channel] : {std::pair{10, 0}, {20, 3}, {30, 1}, {40, 3}}) {
        EventEntry e;
        e.frame = frame - 1;
        e.jumpFrame = frame;
        e.position = frame;
        e.channel = channel;
        list.push_back(e);
    }
    EventChannelFlags f;
    f.Set(1, false);
    struct Case {
        int32_t target;
        int previous; // expected frame, -1 none
        int next;
    };
    const Case cases[] = {
        {25, 20, 40}, {20, 10, 40}, {10, -1, 20}, {41, 40, -1}, {-1, -1, 10}, {1000, 40, -1},
    };
    for (const Case& c : cases) {
        const EventEntry* p = FindPreviousEvent(list, c.target, f);
        const EventEntry* n = FindNextEvent(list, c.target, f);
        EXPECT_EQ(p != nullptr ? p->jumpFrame : -1, c.previous) << c.target;
        EXPECT_EQ(n != nullptr ? n->jumpFrame : -1, c.next) << c.target;
    }
    EXPECT_EQ(FindNextEvent({}, 0, f), nullptr);
}

TEST(EventList, GeneratedRecordingEvents) {
    testsupport::TempDir dir;
    synth::RecordingOptions o;
    o.width = 64;
    o.height = 64;
    o.durationSec = 6.0;
    o.audio = false;
    o.sensor.events = {
        {1.0, 0.3, 'Z', 0.0, 0, -1, -1}, {2.0, 0.3, 'X', 0.0, 0, -1, -1},
        {3.0, 0.3, 'Y', 0.0, 5, -1, -1}, {3.5, 0.2, 0, 0.0, 5, -1, -1},
        {4.0, 0.2, 0, 0.0, 7, -1, -1},   {4.5, 0.1, 0, 0.0, 0, 0xA9, -1},
        {5.0, 0.1, 0, 0.0, 0, 0x88, -1},
    };
    const std::string path = (dir / "001_093000G_M.MP4").string();
    std::string error;
    ASSERT_TRUE(synth::WriteRecording(path, o, &error)) << error;

    SensorTrack t;
    ASSERT_TRUE(t.Load(path));
    const int frames = synth::FrameCount(o);
    ASSERT_TRUE(t.BuildFrameMap(frames, 1000.0f / 29.1f));
    const EventList list = BuildEventList(t, EventChannelFlags{}, true);
    std::vector<std::pair<int, int>> typeAtSample;
    for (const EventEntry& e : list) {
        typeAtSample.emplace_back(e.type, t.accel()[static_cast<std::size_t>(e.sample)].index);
        EXPECT_EQ(e.frame, t.accel()[static_cast<std::size_t>(e.sample)].frame);
        EXPECT_EQ(t.frameMap()[static_cast<std::size_t>(e.position)], e.sample);
        // The jump shows the event's own record, not the one before it.
        EXPECT_EQ(e.jumpFrame, e.position);
        EXPECT_EQ(t.SampleForFrame(e.jumpFrame), &t.accel()[static_cast<std::size_t>(e.sample)]);
    }
    // Up-down (Z) is type 3, left-right (X) type 2, front-back (Y) type 0:
    // each in the colour of the band its values are drawn in.
    EXPECT_EQ(typeAtSample, (std::vector<std::pair<int, int>>{
                                {3, 10}, {2, 20}, {0, 30}, {5, 35}, {7, 40}, {9, 45}, {10, 50}}));

    // A parking recording's switch silences all of them but flag 5.
    SensorTrack parked;
    ASSERT_TRUE(parked.Load(path));
    ASSERT_TRUE(parked.BuildFrameMap(frames, 1000.0f / 29.1f));
    const EventList quiet = BuildEventList(parked, EventChannelFlags{}, false);
    ASSERT_EQ(quiet.size(), 2u); // the Y axis sample's flag 5 and the lone flag 5
    EXPECT_EQ(quiet[0].type, 5);
    EXPECT_EQ(quiet[1].type, 5);
}
