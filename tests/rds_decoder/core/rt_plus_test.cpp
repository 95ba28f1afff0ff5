// RadioText Plus: the announcement, the tags and the items they cut out of the radiotext,
// and the titles and artists real receptions tag.
#include "rt_plus.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <selvor.h>

#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "capture_log.hpp"
#include "rds_groups.hpp"

namespace rdstest {
namespace {

using tavrin::rds::RtPlus;
using tavrin::rds::RtPlusItem;
using tavrin::rds::RtPlusTag;

constexpr uint8_t kGroup11A = 22;
constexpr uint8_t kGroup12A = 24;

constexpr Group announcement(uint8_t groupCode, uint16_t message = 0, uint16_t aid = RtPlus::kAid) {
    return {kTestPi, static_cast<uint16_t>(groupCodeBits(3, 0) | (groupCode & 0x1F)), message, aid};
}

struct Tags {
    int toggle = 0, running = 1;
    RtPlusTag first{}, second{};
};

// The RT+ group layout: B b4 toggle, b3 running, b2-b0 type 1 (bits 5-3); C type 1 (bits 2-0),
// start 1, length 1, type 2 (bit 5); D type 2 (bits 4-0), start 2, length 2.
constexpr Group tagGroup(uint8_t groupCode, Tags t) {
    const RtPlusTag &a = t.first;
    const RtPlusTag &b = t.second;
    const auto blockB = static_cast<uint16_t>((groupCode & 0x1F) << 11 | (t.toggle & 1) << 4 |
                                              (t.running & 1) << 3 | (a.contentType >> 3 & 7));
    const auto blockC =
        static_cast<uint16_t>((a.contentType & 7) << 13 | (a.start & 63) << 7 |
                              (a.lengthMarker & 63) << 1 | (b.contentType >> 5 & 1));
    const auto blockD = static_cast<uint16_t>((b.contentType & 31) << 11 | (b.start & 63) << 5 |
                                              (b.lengthMarker & 31));
    return {kTestPi, blockB, blockC, blockD};
}

bool feed(RtPlus &rt, const Group &g, uint32_t errorFlags = 0) {
    return rt.decode(g[0], g[1], g[2], g[3], errorFlags);
}

bool refresh(RtPlus &rt, const std::u16string &text, int32_t abFlag = -1) {
    return rt.refreshItems(text.data(), text.size(), abFlag);
}

std::vector<std::pair<int, std::u16string>> items(const RtPlus &rt) {
    std::vector<std::pair<int, std::u16string>> out;
    for (size_t i = 0; i < rt.itemCount(); ++i)
        out.emplace_back(rt.item(i).contentType, rt.item(i).text);
    return out;
}

const std::u16string kExampleText = u"Now playing: Song Name by The Artist";

TEST(RtPlusTest, WorkedExampleOfTheReference) {
    RtPlus rt;
    EXPECT_TRUE(feed(rt, announcement(kGroup11A)));
    EXPECT_TRUE(rt.announced());
    EXPECT_EQ(rt.groupCode(), kGroup11A);
    // The reference's blocks: B low bits 0x08, C 0x2690, D 0x2349.
    const Group g{kTestPi, static_cast<uint16_t>(groupCodeBits(11, 0) | 0x08), 0x2690, 0x2349};
    EXPECT_TRUE(feed(rt, g));
    EXPECT_TRUE(rt.running());
    EXPECT_EQ(rt.toggle(), 0);
    EXPECT_EQ(rt.tag(0).contentType, RtPlus::kTitle);
    EXPECT_EQ(rt.tag(0).start, 13);
    EXPECT_EQ(rt.tag(0).lengthMarker, 8);
    EXPECT_EQ(rt.tag(1).contentType, RtPlus::kArtist);
    EXPECT_EQ(rt.tag(1).start, 26);
    EXPECT_EQ(rt.tag(1).lengthMarker, 9);
    EXPECT_TRUE(refresh(rt, kExampleText));
    EXPECT_EQ(std::u16string(rt.title()), u"Song Name");
    EXPECT_EQ(std::u16string(rt.artist()), u"The Artist");
    EXPECT_FALSE(refresh(rt, kExampleText));  // the same items again
    EXPECT_EQ(tagGroup(kGroup11A, {0, 1, {1, 13, 8}, {4, 26, 9}}), g);
}

TEST(RtPlusTest, WhichTagsMakeItems) {
    struct Case {
        const char *what;
        RtPlusTag first, second;
        std::u16string text;
        std::vector<std::pair<int, std::u16string>> items;
    };
    const Case cases[] = {
        {"length marker 0 is one unit", {1, 0, 0}, {4, 4, 0}, u"A - B", {{1, u"A"}, {4, u"B"}}},
        {"a tag reaching the last unit",
         {1, 0, 3},
         {4, 4, 31},
         u"Song" + std::u16string(32, u'x'),
         {{1, u"Song"}, {4, std::u16string(32, u'x')}}},
        {"a tag past the end of the text",
         {1, 13, 8},
         {4, 26, 20},
         kExampleText,
         {{1, u"Song Name"}}},
        {"a carriage return ends the text", {1, 0, 3}, {4, 5, 3}, u"Song\rMore", {{1, u"Song"}}},
        {"DUMMY_CLASS is an empty slot",
         {0, 0, 10},
         {4, 26, 9},
         kExampleText,
         {{4, u"The Artist"}}},
        {"spaces around a tag are trimmed",
         {1, 12, 10},
         {4, 25, 10},
         kExampleText,
         {{1, u"Song Name"}, {4, u"The Artist"}}},
        {"an all-space tag is none", {1, 0, 3}, {4, 4, 3}, u"Song    ", {{1, u"Song"}}},
        {"other content types are kept too",
         {33, 0, 7},
         {39, 9, 8},
         u"Jazztime www.br.de",
         {{33, u"Jazztime"}, {39, u"www.br.de"}}},
        {"both tags of one type: the second wins",
         {1, 0, 3},
         {1, 5, 3},
         u"Song Tune",
         {{1, u"Tune"}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        RtPlus rt;
        feed(rt, announcement(kGroup12A));
        feed(rt, tagGroup(kGroup12A, {0, 1, c.first, c.second}));
        EXPECT_EQ(refresh(rt, c.text), !c.items.empty());
        EXPECT_EQ(items(rt), c.items);
    }
}

TEST(RtPlusTest, ToggleStartsANewItemAndRunningIsReported) {
    RtPlus rt;
    feed(rt, announcement(kGroup12A));
    feed(rt, tagGroup(kGroup12A, {0, 1, {1, 13, 8}, {4, 26, 9}}));
    refresh(rt, kExampleText);
    feed(rt, tagGroup(kGroup12A, {0, 1, {2, 0, 2}, {0, 0, 0}}));  // same item: album added
    refresh(rt, u"LP1 and more");
    EXPECT_EQ(items(rt).size(), 3u);
    EXPECT_EQ(std::u16string(rt.title()), u"Song Name");  // kept within the item

    EXPECT_TRUE(feed(rt, tagGroup(kGroup12A, {1, 1, {1, 0, 3}, {0, 0, 0}})));
    EXPECT_EQ(rt.toggle(), 1);
    EXPECT_EQ(rt.itemCount(), 0u);  // the previous item's texts are gone
    EXPECT_EQ(std::u16string(rt.artist()), u"");
    // The new item's tags are not cut out of the text that was on air before the toggle.
    EXPECT_FALSE(refresh(rt, u"LP1 and more"));
    EXPECT_EQ(rt.itemCount(), 0u);
    EXPECT_TRUE(refresh(rt, u"Next"));
    EXPECT_THAT(items(rt), ::testing::ElementsAre(std::pair<int, std::u16string>{1, u"Next"}));

    EXPECT_TRUE(feed(rt, tagGroup(kGroup12A, {1, 0, {1, 0, 3}, {0, 0, 0}})));
    EXPECT_FALSE(rt.running());
    EXPECT_EQ(rt.itemCount(), 1u);  // not running: the items stay, the caller decides
    EXPECT_FALSE(feed(rt, tagGroup(kGroup12A, {1, 0, {1, 0, 3}, {0, 0, 0}})));
}

// A toggle over the very same tags and text (Radio Gruen-Weiss does this every few seconds)
// announces no new item: the items come back from the text on air.
TEST(RtPlusTest, ToggleOverTheSameTagsAndTextKeepsTheItem) {
    RtPlus rt;
    feed(rt, announcement(kGroup11A));
    const std::u16string text = u"FANCY - Bolero";
    feed(rt, tagGroup(kGroup11A, {0, 1, {1, 8, 5}, {4, 0, 4}}));
    refresh(rt, text);
    ASSERT_EQ(std::u16string(rt.title()), u"Bolero");

    EXPECT_TRUE(feed(rt, tagGroup(kGroup11A, {1, 1, {1, 8, 5}, {4, 0, 4}})));
    EXPECT_TRUE(refresh(rt, text));
    EXPECT_EQ(std::u16string(rt.title()), u"Bolero");
    EXPECT_EQ(std::u16string(rt.artist()), u"FANCY");

    // Other tags at a toggle still wait for another text.
    EXPECT_TRUE(feed(rt, tagGroup(kGroup11A, {0, 1, {1, 0, 4}, {4, 8, 5}})));
    EXPECT_FALSE(refresh(rt, text));
    EXPECT_EQ(rt.itemCount(), 0u);
}

TEST(RtPlusTest, TagsApplyToTheRadiotextTheyWereSentWith) {
    RtPlus rt;
    feed(rt, announcement(kGroup12A));
    feed(rt, group2A(0, 1, chars2('N', 'o'), chars2('w', ' ')));  // text B is on air
    feed(rt, tagGroup(kGroup12A, {0, 1, {1, 13, 8}, {4, 26, 9}}));
    EXPECT_EQ(rt.tagsAbFlag(), 1);
    EXPECT_FALSE(refresh(rt, kExampleText, 0));  // an A text: not the one tagged
    EXPECT_EQ(rt.itemCount(), 0u);
    EXPECT_TRUE(refresh(rt, kExampleText, 1));
    EXPECT_EQ(std::u16string(rt.title()), u"Song Name");

    // The text flips to A: the held tags belong to the old text until new tags arrive.
    feed(rt, group2A(0, 0, chars2('B', 'y'), chars2(' ', 'X')));
    EXPECT_EQ(rt.tagsAbFlag(), 1);
    EXPECT_FALSE(refresh(rt, u"Hits all day long by the radio", 0));
    EXPECT_EQ(std::u16string(rt.title()), u"Song Name");
    EXPECT_TRUE(feed(rt, tagGroup(kGroup12A, {0, 1, {1, 0, 3}, {0, 0, 0}})));
    EXPECT_EQ(rt.tagsAbFlag(), 0);
    EXPECT_TRUE(refresh(rt, u"Hits all day long by the radio", 0));
    EXPECT_EQ(std::u16string(rt.title()), u"Hits");
    // A caller that does not know the flag.
    EXPECT_TRUE(refresh(rt, u"Tune", -1));
    EXPECT_EQ(std::u16string(rt.title()), u"Tune");
}

TEST(RtPlusTest, AnnouncementDecidesWhichGroupsAreTags) {
    struct Case {
        const char *what;
        Group announce;
        uint32_t flags;
        bool announced;
    };
    const Case cases[] = {
        {"12A", announcement(kGroup12A), 0, true},
        {"another AID", announcement(kGroup12A, 0, 0xCD46), 0, false},
        {"a B-version group has no room", announcement(kGroup12A + 1), 0, false},
        {"not carried in a group", announcement(0), 0, false},
        {"2A is the radiotext", announcement(4), 0, false},
        {"block B errored", announcement(kGroup12A), RDS_BLOCK_B_ERRORED, false},
        {"block D errored", announcement(kGroup12A), RDS_BLOCK_D_ERRORED, false},
        {"block C errored: the group code still counts", announcement(kGroup12A),
         RDS_BLOCK_C_ERRORED, true},
    };
    const Group tags = tagGroup(kGroup12A, {0, 1, {1, 0, 3}, {0, 0, 0}});
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        RtPlus rt;
        feed(rt, c.announce, c.flags);
        EXPECT_EQ(rt.announced(), c.announced);
        EXPECT_EQ(feed(rt, tags), c.announced);
        EXPECT_EQ(rt.hasTags(), c.announced);
    }
    RtPlus rt;
    feed(rt, announcement(kGroup12A, static_cast<uint16_t>(1 << 12 | 0x5 << 8 | 0x2A)));
    EXPECT_TRUE(rt.templateInUse());
    EXPECT_EQ(rt.serverControlBits(), 0x5);
    EXPECT_EQ(rt.templateNumber(), 0x2A);
    EXPECT_FALSE(feed(rt, tagGroup(kGroup11A, {0, 1, {1, 0, 3}, {0, 0, 0}})));  // not announced
}

TEST(RtPlusTest, ErroredTagGroupsGiveNothing) {
    for (uint32_t flags : {RDS_BLOCK_B_ERRORED, RDS_BLOCK_C_ERRORED, RDS_BLOCK_D_ERRORED}) {
        RtPlus rt;
        feed(rt, announcement(kGroup12A));
        EXPECT_FALSE(feed(rt, tagGroup(kGroup12A, {0, 1, {1, 0, 3}, {4, 5, 3}}), flags));
        EXPECT_FALSE(rt.hasTags());
    }
    RtPlus rt;
    feed(rt, announcement(kGroup12A));
    EXPECT_TRUE(feed(rt, tagGroup(kGroup12A, {0, 1, {1, 0, 3}, {4, 5, 3}}), RDS_BLOCK_A_ERRORED));
}

TEST(RtPlusTest, ItemCapacityAndClear) {
    RtPlus rt;
    feed(rt, announcement(kGroup12A));
    const std::u16string text = u"abcdefghijklmnopqrstuvwxyz";
    for (uint8_t type = 1; type <= RtPlus::kItemCapacity + 2; ++type) {
        feed(rt, tagGroup(kGroup12A, {0, 1, {type, type, 0}, {0, 0, 0}}));
        EXPECT_EQ(refresh(rt, text), type <= RtPlus::kItemCapacity) << int{type};
    }
    EXPECT_EQ(rt.itemCount(), RtPlus::kItemCapacity);
    EXPECT_EQ(rt.find(RtPlus::kItemCapacity + 1), nullptr);
    const std::u16string full(64, u'y');
    feed(rt, tagGroup(kGroup12A, {0, 1, {1, 0, 63}, {0, 0, 0}}));
    refresh(rt, full + u"beyond");  // only 64 units are read
    EXPECT_EQ(std::u16string(rt.title()), full);
    EXPECT_EQ(rt.find(RtPlus::kTitle)->units, 64);

    rt.clear();
    EXPECT_FALSE(rt.announced());
    EXPECT_FALSE(rt.hasTags());
    EXPECT_EQ(rt.itemCount(), 0u);
    EXPECT_EQ(rt.tagsAbFlag(), -1);
    EXPECT_FALSE(feed(rt, tagGroup(kGroup12A, {0, 1, {1, 0, 3}, {0, 0, 0}})));
}

// --- real receptions --------------------------------------------------------------------

// The radiotext as a receiver completes it: segments of one A/B flag (a change starts it
// afresh), handed on once every segment up to the carriage return (or all 16) arrived.
// Bytes are taken as Latin letters: the tagged texts below are plain ASCII.
class TextAssembler {
  public:
    // True when g completed (or changed) a whole text.
    bool add(const rdslog::LoggedGroup &g) {
        if ((g.blocks[1] >> 11) != 4) return false;
        const int flag = g.blocks[1] >> 4 & 1;
        if (flag != abFlag_) {
            abFlag_ = flag;
            received_ = 0;
            text_.assign(64, u' ');
        }
        const int segment = g.blocks[1] & 0xF;
        const uint16_t bytes[2] = {g.blocks[2], g.blocks[3]};
        for (int i = 0; i < 4; ++i) {
            text_[4 * segment + i] =
                static_cast<char16_t>(i % 2 == 0 ? bytes[i / 2] >> 8 : bytes[i / 2] & 0xFF);
        }
        received_ |= 1u << segment;
        const size_t end = text_.find(u'\r');
        const size_t segments = end == std::u16string::npos ? 16 : end / 4 + 1;
        const uint32_t needed = (1u << segments) - 1u;
        if ((received_ & needed) != needed) return false;
        const std::u16string complete = text_.substr(0, end == std::u16string::npos ? 64 : end);
        if (complete == last_) return false;
        last_ = complete;
        return true;
    }
    const std::u16string &text() const { return last_; }
    int abFlag() const { return abFlag_; }

  private:
    std::u16string text_ = std::u16string(64, u' ');
    std::u16string last_;
    uint32_t received_ = 0;
    int abFlag_ = -1;
};

using TitleArtist = std::pair<std::u16string, std::u16string>;

// Every (title, artist) a receptions' RT+ showed while its item was running.
std::set<TitleArtist> taggedItems(const rdslog::GroupLog &log) {
    RtPlus rt;
    TextAssembler text;
    std::set<TitleArtist> seen;
    for (const rdslog::LoggedGroup &g : log.groups) {
        if (!g.complete()) continue;
        bool changed = rt.decode(g.blocks[0], g.blocks[1], g.blocks[2], g.blocks[3], 0);
        changed |= text.add(g);
        if (changed && !text.text().empty()) {
            rt.refreshItems(text.text().data(), text.text().size(), text.abFlag());
        }
        if (rt.running() && (*rt.title() != 0 || *rt.artist() != 0)) {
            seen.emplace(rt.title(), rt.artist());
        }
    }
    return seen;
}

// The songs each reception tags, checked by hand against its radiotext and RT+ groups.
TEST(RtPlusCaptureTest, TitlesAndArtistsOfRealReceptions) {
    struct Case {
        const char *capture;
        std::vector<TitleArtist> songs;
    };
    const Case cases[] = {
        // RT "FANCY - Bolero", RT+ in 11A: title 8+5, artist 0+4.
        {"AT_A959_", {{u"Bolero", u"FANCY"}}},
        // RT "MADONNA FEAT.MALUMA - MEDELLIN", RT+ in 12A: artist 0+18, title 22+7.
        {"IT_5218_", {{u"MEDELLIN", u"MADONNA FEAT.MALUMA"}}},
        // RT "JETZT ON AIR :: LOVE SOMEONE :: LUKAS GRAHAM", RT+ in 12A.
        {"DE_D42A_", {{u"LOVE SOMEONE", u"LUKAS GRAHAM"}}},
        // RT "985KFOX / Queen / Another One Bites The Dust", then the next song; RT+ in 13A.
        {"US_4569_", {{u"Another One Bites The Dust", u"Queen"}, {u"Blurry", u"Puddle Of Mudd"}}},
        // Announces RT+ but sends DUMMY_CLASS tags only.
        {"PL_3ABC_", {}},
    };
    size_t decoded = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.capture);
        const std::optional<rdslog::GroupLog> log = captureLog(c.capture);
        if (!log) continue;
        ++decoded;
        const std::set<TitleArtist> seen = taggedItems(*log);
        EXPECT_EQ(seen, std::set<TitleArtist>(c.songs.begin(), c.songs.end()));
    }
    if (decoded == 0) GTEST_SKIP() << "captures absent";
}

// BR-KLASSIK tags programme and info texts as well as its titles.
TEST(RtPlusCaptureTest, ProgrammeAndInfoTagsOfBrKlassik) {
    const std::optional<rdslog::GroupLog> log = captureLog("DE_D314_");
    if (!log) GTEST_SKIP() << "DE_D314 capture absent";
    RtPlus rt;
    TextAssembler text;
    std::set<std::pair<int, std::u16string>> seen;
    for (const rdslog::LoggedGroup &g : log->groups) {
        if (!g.complete()) continue;
        bool changed = rt.decode(g.blocks[0], g.blocks[1], g.blocks[2], g.blocks[3], 0);
        changed |= text.add(g);
        if (changed) rt.refreshItems(text.text().data(), text.text().size(), text.abFlag());
        for (size_t i = 0; i < rt.itemCount(); ++i)
            seen.emplace(rt.item(i).contentType, rt.item(i).text);
    }
    using P = std::pair<int, std::u16string>;
    EXPECT_THAT(seen, ::testing::IsSupersetOf(
                          {P{33, u"Jazztime"}, P{39, u"www.br-klassik.de/jazztime"},
                           P{1, u"Piano and straight: Myra Meldford's Snowy Egret in Berlin"},
                           P{8, u"Roland Spiegel"}, P{33, u"Das ARD-Nachtkonzert"}}));
}

}  // namespace
}  // namespace rdstest
