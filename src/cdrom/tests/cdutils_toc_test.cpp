// The table of contents, the CDDB disc id and the query line, checked
// against libdiscid for the same table, and the records handed out.
#include <discid/discid.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "cdutils_fixture.h"
#include "os2/dosfile.h"

using namespace cdutest;

namespace {

// The two strings a table of contents must yield. They are worked out without the CD-ROM module,
// so that a mistake in its own arithmetic cannot hide on both sides of a comparison.
struct Expected {
    std::string discId;
    std::string queryLine;
};

// What libdiscid makes of the table: its freedb id, and the query line of
// the published form built from the same offsets.
Expected FromLibdiscid(const std::vector<int>& starts, int leadOut) {
    // discid_put takes the lead-out in slot 0 and track n in slot n, hence 100 slots for at most
    // 99 tracks and the shift by one in the loop. Slots past the last track stay zero.
    std::vector<int> offsets(100, 0);
    offsets[0] = leadOut;
    for (size_t i = 0; i < starts.size(); ++i) offsets[i + 1] = starts[i];
    DiscId* d = discid_new();
    // An EXPECT, because the ASSERT macros return without a value and cannot stand in a function
    // that returns one.
    EXPECT_TRUE(discid_put(d, 1, int(starts.size()), offsets.data())) << discid_get_error_msg(d);
    Expected e;
    // The id text belongs to the DiscId object, so it is copied into the string before discid_free
    // releases it.
    e.discId = discid_get_freedb_id(d);
    discid_free(d);
    e.queryLine = "cddb query " + e.discId + " " + std::to_string(starts.size());
    for (int s : starts) e.queryLine += " " + std::to_string(s);
    // Both ends are cut to whole seconds before the subtraction, which is not the same as cutting
    // the difference. A start at 160 and a lead-out at 300 give 4 - 2 = 2 seconds, while 140 / 75
    // would give 1. The newline is part of the line under test.
    e.queryLine += " " + std::to_string(leadOut / 75 - starts[0] / 75) + "\n";
    return e;
}

// Zero-padded, lower-case hex, the form in which libdiscid writes the id. Without the padding
// 0x0501ae02 would lose its leading zero and never match. The buffer holds eight digits and the
// terminator.
std::string Hex(ULONG id) {
    char text[9];
    std::snprintf(text, sizeof text, "%08x", static_cast<unsigned>(id));
    return text;
}

// Walks the module's linked list in its own order, so a comparison with the result checks count,
// order and positions at once. It gives an empty vector when no table is loaded.
std::vector<int> TrackStarts() {
    std::vector<int> starts;
    for (const CdTrackNode* t = CduState.trackList; t; t = t->next) starts.push_back(int(t->startFrame));
    return starts;
}

// One disc with the table it must produce. The starts and the lead-out are absolute frames, so a
// disc without an extra pregap begins at 150, not at 0. For tracks of 1000, 2300 and 777 frames
// the starts are 150, 1150 and 3450, and the lead-out is 4227.
struct IdCase {
    const char* name;
    DiscSpec disc;
    std::vector<int> starts;
    int leadOut;
    LONG discType;
};

// Builds the disc and the table expected from it side by side. Starts are appended, so the caller
// passes an empty vector.
DiscSpec NinetyNineTracks(std::vector<int>* starts, int* leadOut) {
    // Pregaps that no file holds spread 99 short tracks over an hour.
    DiscSpec d;
    // Track 1 begins at 150 and ends at 155. Track 2 has a pregap of 2000 + 74 = 2074 and so
    // starts at 2229. The pregap grows with the track number, so the distances between starts all
    // differ. The lead-out comes to 379758.
    int at = 150;
    for (int t = 1; t <= 99; ++t) {
        uint32_t pregap = t == 1 ? 0 : 2000 + 37 * t;
        at += int(pregap);
        starts->push_back(at);
        d.tracks.push_back(Pattern(5, pregap));
        at += 5;
    }
    *leadOut = at;
    return d;
}

// Reads each disc through the real path from image to table, then compares the returned id, the
// stored id and the query line with libdiscid's.
TEST_F(CduTest, DiscIdAndQueryLineAreThoseOfLibdiscid) {
    std::vector<int> many;
    int manyLeadOut = 0;
    DiscSpec manyDisc = NinetyNineTracks(&many, &manyLeadOut);
    const IdCase cases[] = {
        {"audio only",
         Disc({Pattern(1000), Pattern(2300), Pattern(777)}),
         {150, 1150, 3450},
         4227,
         CDU_DISC_AUDIO},
        {"data track last",
         Disc({Pattern(900), Pattern(1200), Data(600)}),
         {150, 1050, 2250},
         2850,
         CDU_DISC_MIXED},
        {"99 tracks", manyDisc, many, manyLeadOut, CDU_DISC_AUDIO},
        {"track 1 starts late", Disc({Pattern(800), Pattern(500)}, 375), {375, 1175}, 1675, CDU_DISC_AUDIO},
    };
    for (const IdCase& c : cases) {
        SCOPED_TRACE(c.name);
        Drives("image:" + MakeDisc(c.disc, std::string(c.name) + ".cue"));
        ULONG id = 0;
        ASSERT_EQ(_CduReadTOC(0, &id), 0);
        // Checked first, and fatally: libdiscid is fed the hand-written starts, so its answer
        // means something only if the module read the same ones.
        ASSERT_EQ(TrackStarts(), c.starts);
        Expected e = FromLibdiscid(c.starts, c.leadOut);
        EXPECT_EQ(Hex(id), e.discId);
        EXPECT_EQ(Hex(CduState.discId), e.discId);
        ASSERT_NE(CduState.queryLine, nullptr);
        EXPECT_EQ(std::string(CduState.queryLine), e.queryLine);
        EXPECT_EQ(CduState.discType, c.discType);
        EXPECT_EQ(CduState.firstTrackFrame, ULONG(c.starts[0]));
        // The lead-out is kept relative to track 1, while firstTrackFrame is absolute. For the
        // disc that starts late this is 1675 - 375 = 1300.
        EXPECT_EQ(CduState.leadOutSector, c.leadOut - c.starts[0]);
        _CduTerminate();
    }
}

// Track 1 at 00:02:00, track 2 at 03:30:15, lead-out at 07:12:40.
FakeToc SampleToc() {
    // A minute is 4500 frames and a second 75, so 03:30:15 is 13500 + 2250 + 15 = 15765, and
    // 07:12:40 is 31500 + 900 + 40 = 32440.
    return FakeToc::Of({150, 15765}, 32440);
}

TEST_F(CduTest, SampleDiscGivesTheKnownValues) {
    Drives("image:" + MakeDisc(Disc({Pattern(100)})));
    // The fake answers for drive E in place of the mounted image, so the one track of 100 sectors
    // never shows in the results below.
    FakeDrive fake('E', TocHandler(SampleToc()));
    ULONG id = 0;
    ASSERT_EQ(_CduReadTOC(0, &id), 0);
    // The starts fall in seconds 2 and 210, whose digits add to 2 + 2 + 1 + 0 = 5, the top byte.
    // The playing time of 432 - 2 = 430 seconds is 0x01ae, and the low byte is the track count, 2.
    EXPECT_EQ(id, 0x0501ae02u);
    EXPECT_EQ(CduState.trackCount, 2u);
    EXPECT_EQ(CduState.playSeconds, 430);
    EXPECT_EQ(_CduGetDiscSeconds(), 430u);
    EXPECT_EQ(CduState.discType, CDU_DISC_AUDIO);
    EXPECT_EQ(CduState.firstTrackFrame, 150u);
    EXPECT_EQ(CduState.leadOutSector, 32290);
    EXPECT_STREQ(CduState.queryLine, "cddb query 0501ae02 2 150 15765 430\n");
    EXPECT_EQ(FromLibdiscid({150, 15765}, 32440).discId, "0501ae02");

    // Start sectors count from track 1, and a length runs to the next start or to the lead-out:
    // 15765 - 150 = 15615 and 32440 - 15765 = 16675. Seconds are cut, not rounded (208.2 to 208),
    // and an audio sector has 2352 bytes, so 15615 sectors make 36726480.
    const struct {
        ULONG startSector, lengthSectors, seconds, sizeBytes;
    } tracks[] = {{0, 15615, 208, 36726480}, {15615, 16675, 222, 39219600}};
    for (ULONG t = 0; t < 2; ++t) {
        ULONG size = 0;
        // A call without a record only reports the size needed, and the second call fills the
        // record. With no title set, that size is the bare record.
        ASSERT_EQ(_CduGetTrackInfo(0, t, nullptr, &size), 0);
        ASSERT_EQ(size, sizeof(CdTrackInfo));
        CdTrackInfo info = {};
        ASSERT_EQ(_CduGetTrackInfo(0, t, &info, &size), 0);
        EXPECT_EQ(info.startSector, tracks[t].startSector);
        EXPECT_EQ(info.lengthSectors, tracks[t].lengthSectors);
        EXPECT_EQ(info.seconds, tracks[t].seconds);
        EXPECT_EQ(info.sizeBytes, tracks[t].sizeBytes);
        EXPECT_EQ(info.title, nullptr);
    }
    // The last track ends at the lead-out with its own control byte.
    CdTrackNode* last = nullptr;
    ASSERT_EQ(_CduGetTrack(0, 1, &last), 0);
    // The address is stored lowest part first: frame 40, second 12, minute 7, then a zero byte.
    // The fifth byte is the control byte.
    const BYTE end[5] = {40, 12, 7, 0, 0};
    EXPECT_EQ(std::memcmp(last->end, end, 5), 0);

    CdTrackNode* node = nullptr;
    ULONG size = 0;
    // Track indexes are zero-based, so on a disc of two tracks 2 is the first invalid one.
    EXPECT_EQ(_CduGetTrack(0, 2, &node), ERR_CDU_BAD_TRACK);
    EXPECT_EQ(_CduGetTrackInfo(0, 2, nullptr, &size), ERR_CDU_BAD_TRACK);
    EXPECT_EQ(_CduPlayTrack(0, 2), ERR_CDU_BAD_TRACK);
}

TEST_F(CduTest, DiscIdDigitSumsWrapAt255) {
    Drives("image:" + MakeDisc(Disc({Pattern(100)})));
    // 26 tracks within 59:59 add 26 x 26 = 676 = 2 x 255 + 166.
    std::vector<ULONG> starts;
    // Frames 0 to 25 of the same second, 59:59, so every start has the digit sum 3 + 5 + 9 + 9 =
    // 26 although no two starts are equal.
    for (ULONG t = 0; t < 26; ++t) starts.push_back(59 * 4500 + 59 * 75 + t);
    FakeDrive fake('E', TocHandler(FakeToc::Of(starts, 60 * 4500 + 30)));
    ULONG id = 0;
    ASSERT_EQ(_CduReadTOC(0, &id), 0);
    // The sum is reduced modulo 255, not 256. Simply keeping the low byte of 676 would give 164.
    EXPECT_EQ(id >> 24, 166u);
    std::vector<int> offsets(starts.begin(), starts.end());
    EXPECT_EQ(Hex(id), FromLibdiscid(offsets, 60 * 4500 + 30).discId);
}

TEST_F(CduTest, WidestQueryLineIsBuiltWhole) {
    Drives("image:" + MakeDisc(Disc({Pattern(100)})));
    std::vector<ULONG> starts;
    // Starts run from 150000 to 346000, so each of the 99 takes six digits and a space. With the
    // 2786 seconds of playing time the line has 721 characters, newline included, and its buffer
    // needs one more for the terminator.
    for (ULONG t = 0; t < 99; ++t) starts.push_back(150000 + t * 2000);
    FakeDrive fake('E', TocHandler(FakeToc::Of(starts, 359000)));
    // Track 1 starting past 00:02:00 like this is a real table.
    ASSERT_EQ(_CduReadTOC(0, nullptr), 0);
    std::vector<int> offsets(starts.begin(), starts.end());
    Expected e = FromLibdiscid(offsets, 359000);
    EXPECT_EQ(std::string(CduState.queryLine), e.queryLine);
    EXPECT_EQ(std::strlen(CduState.queryLine), e.queryLine.size());
}

TEST_F(CduTest, DataOnlyDiscIsLoadedWithoutAnIdentity) {
    // An audio disc is read first so that there is an id and a query line to be left over. Without
    // it the checks for their absence would pass even if nothing were cleared.
    Drives("image:" + MakeDisc(Disc({Pattern(300), Pattern(200)}), "audio.cue"));
    ASSERT_EQ(_CduReadTOC(0, nullptr), 0);
    ASSERT_NE(CduState.queryLine, nullptr);
    ASSERT_EQ(os2::cdrom::MountImage('E', MakeDisc(Disc({Data(400)}), "data.cue")), "");

    ULONG id = 77;
    // The call reports an error and still loads the table: the track count, type and track records
    // of a data disc stay usable. Only what identifies an audio disc, or plays it, is refused.
    EXPECT_EQ(_CduReadTOC(0, &id), ERR_CDU_NO_AUDIO);
    EXPECT_EQ(id, 0u);
    EXPECT_EQ(CduState.trackCount, 1u);
    EXPECT_EQ(CduState.discType, CDU_DISC_DATA);
    ULONG size = 0;
    CdTrackInfo info = {};
    size = sizeof info;
    ASSERT_EQ(_CduGetTrackInfo(0, 0, &info, &size), 0);
    // Data sectors count 2048 bytes each, not 2352, so 400 of them make 819200.
    EXPECT_EQ(info.sizeBytes, 400u * 2048);
    // Nothing of the audio disc read before names this one.
    EXPECT_EQ(CduState.discId, 0u);
    EXPECT_EQ(CduState.queryLine, nullptr);
    EXPECT_EQ(_CduGetDiscInfo(0, nullptr, &size), ERR_CDU_NO_AUDIO);
    EXPECT_EQ(_CduPlayTrack(0, 0), ERR_CDU_NO_AUDIO);
}

TEST_F(CduTest, TablesThatCannotBeADiscsLeaveNoTableLoaded) {
    std::vector<FakeToc> tocs;
    // Lengths come from neighbouring positions, so the falling starts would give a track of 600 -
    // 900 = -300 frames, and the lead-out at the last start one of 0 frames.
    tocs.push_back(FakeToc::Of({}, 1000));               // no track
    tocs.push_back(FakeToc::Of({150, 900, 600}, 2000));  // starts fall
    tocs.push_back(FakeToc::Of({150, 900}, 900));        // lead-out at the last start
    tocs.push_back(FakeToc::Of({100, 900}, 2000));       // track 1 inside the lead-in
    FakeToc high = FakeToc::Of({150}, 1000);
    // One above 99, the highest track number a CD can have.
    high.highest = 100;
    tocs.push_back(high);
    FakeToc low = FakeToc::Of({150, 900}, 2000);
    low.lowest = 3;
    tocs.push_back(low);
    for (size_t i = 0; i < tocs.size(); ++i) {
        SCOPED_TRACE("table " + std::to_string(i));
        Drives("image:" + MakeDisc(Disc({Pattern(300), Pattern(200)})));
        // A good table is loaded before each bad one, so the checks below prove that a failed read
        // drops the old table instead of leaving it in place.
        ASSERT_EQ(_CduReadTOC(0, nullptr), 0);
        FakeDrive fake('E', TocHandler(tocs[i]));
        ULONG id = 5;
        EXPECT_EQ(_CduReadTOC(0, &id), ERR_CDU_NO_TOC);
        EXPECT_EQ(id, 0u);
        EXPECT_EQ(CduState.trackList, nullptr);
        EXPECT_EQ(CduState.trackCount, 0u);
        EXPECT_EQ(CduState.queryLine, nullptr);
        ULONG count = 0;
        EXPECT_EQ(_CduGetTrackCount(0, &count), ERR_CDU_NO_TOC);
        _CduTerminate();
    }
}

TEST_F(CduTest, RefusedTableRequestsReadAsNoDisc) {
    Drives("image:" + MakeDisc(Disc({Pattern(300)})));
    // Only the requests of category 0x81 fail. The result is ERR_CDU_NO_DISC, distinct from the
    // ERR_CDU_NO_TOC given for a table that was read but makes no sense.
    FakeDrive fake('E', [](FakeRequest& r) -> APIRET { return r.category == 0x81 ? 21 : 0; });
    EXPECT_EQ(_CduReadTOC(0, nullptr), ERR_CDU_NO_DISC);
    EXPECT_EQ(CduState.trackList, nullptr);
}

TEST_F(CduTest, TableOfContentsNeedsADiscAndAValidDrive) {
    std::string cue = MakeDisc(Disc({Pattern(300)}));
    Drives("image:" + cue + ";image:" + cue + "?nodisc");
    EXPECT_EQ(_CduReadTOC(1, nullptr), ERR_CDU_NO_DISC);
    EXPECT_EQ(_CduReadTOC(2, nullptr), ERR_CDU_BAD_DRIVE);
    // The largest unsigned index would turn into -1 in a signed comparison and pass a plain upper
    // bound check.
    EXPECT_EQ(_CduReadTOC(0xFFFFFFFFu, nullptr), ERR_CDU_BAD_DRIVE);
    ULONG count = 0;
    EXPECT_EQ(_CduGetTrackCount(0, &count), ERR_CDU_NO_TOC);
}

TEST_F(CduTest, RecordsAreOnlyForTheDriveWhoseTableIsLoaded) {
    std::string cue = MakeDisc(Disc({Pattern(300), Pattern(200)}));
    // Both drives hold the same disc, so the refusals for drive 1 can only come from the drive
    // index, not from a difference between the tables.
    Drives("image:" + cue + ";image:" + cue);
    ASSERT_EQ(_CduReadTOC(0, nullptr), 0);
    ULONG count = 0, size = 0;
    EXPECT_EQ(_CduGetTrackCount(0, &count), 0);
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(_CduGetTrackCount(1, &count), ERR_CDU_NO_TOC);
    EXPECT_EQ(_CduGetTrackInfo(1, 0, nullptr, &size), ERR_CDU_NO_TOC);
    EXPECT_EQ(_CduGetDiscInfo(1, nullptr, &size), ERR_CDU_NO_TOC);
    EXPECT_EQ(_CduPlayTrack(1, 0), ERR_CDU_NO_TOC);
    // A missing output pointer is an error of the caller and gives ERR_CDU_INTERNAL, even where
    // drive and track are valid.
    EXPECT_EQ(_CduGetTrackCount(0, nullptr), ERR_CDU_INTERNAL);
    EXPECT_EQ(_CduGetTrackInfo(0, 0, nullptr, nullptr), ERR_CDU_INTERNAL);
    // The grabbing engine's lookup does not compare drives.
    CdTrackNode* node = nullptr;
    EXPECT_EQ(_CduGetTrack(1, 1, &node), 0);
}

TEST_F(CduTest, TrackInfoHandsOutTheTitleBehindTheRecord) {
    LoadDisc(Disc({Pattern(300), Pattern(200)}));
    ASSERT_EQ(_CduSetTrackTitle(0, 1, "first title"), 0);
    ASSERT_EQ(_CduSetTrackTitle(0, 1, "Second Song"), 0);
    ULONG size = 0;
    ASSERT_EQ(_CduGetTrackInfo(0, 1, nullptr, &size), 0);
    // The size counts the title that was set last, 11 characters and a terminator. The first title
    // leaves no trace.
    ASSERT_EQ(size, sizeof(CdTrackInfo) + 12);

    // Eight extra bytes of 0xEE follow the block, so a write past the reported size shows up.
    std::vector<BYTE> block(size + 8, 0xEE);
    auto* info = reinterpret_cast<CdTrackInfo*>(block.data());
    std::memset(info, 0, size);
    char wanted = 0;
    // On input the title field is only a request: any non-null pointer asks for the title. On
    // output it points into the caller's own block, directly behind the record.
    info->title = &wanted;
    ASSERT_EQ(_CduGetTrackInfo(0, 1, info, &size), 0);
    ASSERT_EQ(info->title, reinterpret_cast<char*>(info + 1));
    EXPECT_STREQ(info->title, "Second Song");
    EXPECT_EQ(info->startSector, 300u);
    EXPECT_EQ(info->lengthSectors, 200u);
    for (size_t i = size; i < block.size(); ++i)
        EXPECT_EQ(block[i], 0xEE) << "byte " << i << " past the block";

    // A caller that wants no title gets none.
    CdTrackInfo plain = {};
    ULONG plainSize = sizeof plain;
    ASSERT_EQ(_CduGetTrackInfo(0, 1, &plain, &plainSize), 0);
    EXPECT_EQ(plain.title, nullptr);
    // A block too small for the title gets the record without it.
    CdTrackInfo small = {};
    small.title = &wanted;
    ULONG smallSize = sizeof small;
    ASSERT_EQ(_CduGetTrackInfo(0, 1, &small, &smallSize), 0);
    // The pointer is cleared, so the caller is not left with its own input value and cannot take
    // it for a title.
    EXPECT_EQ(small.title, nullptr);
    ULONG tooSmall = sizeof(CdTrackInfo) - 1;
    EXPECT_EQ(_CduGetTrackInfo(0, 1, &small, &tooSmall), ERR_CDU_INTERNAL);
    EXPECT_EQ(_CduSetTrackTitle(0, 2, "x"), ERR_CDU_BAD_TRACK);
}

TEST_F(CduTest, DiscInfoCopiesTheTextsBehindTheRecord) {
    LoadDisc(Disc({Pattern(300), Pattern(200)}));
    std::string query = CduState.queryLine;
    ULONG size = 0;
    ASSERT_EQ(_CduGetDiscInfo(0, nullptr, &size), 0);
    // Room is reckoned for three terminators, one for each text, even while both disc texts are
    // unset.
    EXPECT_EQ(size, sizeof(CdDiscInfo) + query.size() + 3);

    ASSERT_EQ(_CduSetDiscText(0, "text B", CDU_TEXT_B), 0);
    // An unknown kind of text is accepted without an error and stored nowhere: the size below
    // grows only by the 6 characters of text B.
    ASSERT_EQ(_CduSetDiscText(0, "ignored", 12), 0);
    EXPECT_EQ(_CduSetDiscText(0, nullptr, CDU_TEXT_A), ERR_CDU_INTERNAL);
    ASSERT_EQ(_CduGetDiscInfo(0, nullptr, &size), 0);
    ASSERT_EQ(size, sizeof(CdDiscInfo) + query.size() + 6 + 3);

    std::vector<BYTE> block(size + 8, 0xEE);
    auto* info = reinterpret_cast<CdDiscInfo*>(block.data());
    ASSERT_EQ(_CduGetDiscInfo(0, info, &size), 0);
    EXPECT_EQ(info->discId, CduState.discId);
    EXPECT_EQ(info->playSeconds, CduState.playSeconds);
    EXPECT_EQ(info->trackCount, 2u);
    ASSERT_EQ(info->queryLine, reinterpret_cast<char*>(info + 1));
    EXPECT_EQ(std::string(info->queryLine), query);
    EXPECT_EQ(info->discTextA, nullptr);
    // Text A is unset, so it gets a null pointer and no bytes, and text B follows the query line's
    // terminator directly. The terminator reckoned for text A is therefore left over at the end of
    // the block.
    ASSERT_EQ(info->discTextB, info->queryLine + query.size() + 1);
    EXPECT_STREQ(info->discTextB, "text B");
    for (size_t i = size; i < block.size(); ++i)
        EXPECT_EQ(block[i], 0xEE) << "byte " << i << " past the block";
    // One byte short is refused outright, unlike a track record, which is still handed out without
    // its title.
    ULONG small = size - 1;
    EXPECT_EQ(_CduGetDiscInfo(0, info, &small), ERR_CDU_INTERNAL);
    EXPECT_EQ(_CduGetDiscInfo(0, info, nullptr), ERR_CDU_INTERNAL);
}

TEST_F(CduTest, ReadingTheSameDiscAgainGivesTheSameTable) {
    LoadDisc(Disc({Pattern(300), Pattern(200), Data(100)}));
    ULONG id = CduState.discId;
    std::string query = CduState.queryLine;
    ULONG again = 0;
    ASSERT_EQ(_CduReadTOC(0, &again), 0);
    EXPECT_EQ(again, id);
    EXPECT_EQ(std::string(CduState.queryLine), query);
    // Three and not six: a second read replaces the list instead of adding to it.
    EXPECT_EQ(CduState.trackCount, 3u);
    EXPECT_EQ(CduState.discType, CDU_DISC_MIXED);
    CdTrackNode* data = nullptr;
    ASSERT_EQ(_CduGetTrack(0, 2, &data), 0);
    EXPECT_EQ(data->sizeBytes, 100u * 2048);
}

TEST_F(CduTest, ATableReadAfterTheDiscChangedIsTheNewDiscsWhole) {
    const std::string first = MakeDisc(Disc({Pattern(300), Pattern(200)}), "first.cue");
    const std::string other = MakeDisc(Disc({Pattern(100), Pattern(100), Pattern(150)}), "other.cue");
    Drives("image:" + first);
    ASSERT_EQ(_CduReadTOC(0, nullptr), 0);
    // The drive answers the first request after the change with uncertain
    // media: the rescan of a new disc still reads its table.
    ASSERT_EQ(os2::cdrom::MountImage('E', other), "");
    ASSERT_EQ(_CduReadTOC(0, nullptr), 0);
    EXPECT_EQ(CduState.trackCount, 3u);
    EXPECT_EQ(TrackStarts(), (std::vector<int>{150, 250, 350}));

    // A change between two requests of the read: what came before it was
    // the other disc's, so the table is read again from its start.
    const FakeToc toc = FakeToc::Of({150, 1000, 2000}, 3000);
    // Declared before the fake drive, whose handler holds a reference to it, so that it is
    // destroyed after the handler.
    std::atomic<int> trackRequests{0};
    FakeDrive fake('E', [&, answer = TocHandler(toc)](FakeRequest& r) -> APIRET {
        // The counter equals 3 just once, so a single track request fails in the middle of the
        // first pass and the repeated pass goes through.
        if (r.category == 0x81 && r.function == 0x62 && ++trackRequests == 3) return 16;
        return answer(r);
    });
    ULONG id = 0;
    ASSERT_EQ(_CduReadTOC(0, &id), 0);
    // The second 0x61 request shows that the read began again from the top and did not merely
    // repeat the failed track request.
    EXPECT_EQ(fake.Requests(0x81, 0x61).size(), 2u);
    // Exactly three starts: tracks gathered before the interruption are not kept in front of those
    // of the second pass.
    EXPECT_EQ(TrackStarts(), (std::vector<int>{150, 1000, 2000}));
    EXPECT_EQ(CduState.trackCount, 3u);
    EXPECT_EQ(Hex(id), FromLibdiscid({150, 1000, 2000}, 3000).discId);
}

TEST_F(CduTest, ADriveThatKeepsAnsweringUncertainMediaHasNoTableRead) {
    Drives("image:" + MakeDisc(Disc({Pattern(300)})));
    ASSERT_EQ(_CduReadTOC(0, nullptr), 0);
    FakeDrive fake('E', [](FakeRequest& r) -> APIRET { return r.category == 0x81 ? 16 : 0; });
    ULONG id = 7;
    EXPECT_EQ(_CduReadTOC(0, &id), ERR_CDU_NO_DISC);
    EXPECT_EQ(id, 0u);
    EXPECT_EQ(CduState.trackList, nullptr);
    EXPECT_EQ(CduState.queryLine, nullptr);
    // An upper bound only: the retries after uncertain media must end, or a drive that never
    // settles would hang the caller.
    EXPECT_LE(fake.Requests(0x81, 0x61).size(), 3u) << "it gives up";
}

TEST_F(CduTest, TheTableKeepsWhereTheDiscsLastSessionBegins) {
    struct Case {
        const char* name;
        DiscSpec disc;
        // The absolute frame at which the last session begins, or 0 for a disc with a single
        // session. In the first case the audio ends at 150 + 300 + 200 = 650 and the next
        // session's track starts 11400 frames later, at 12050.
        ULONG lastSession;
    } cases[] = {
        {"an enhanced CD", Disc({Pattern(300), Pattern(200), InNextSession(Data(100))}), 650 + 11400},
        {"audio and data in one session", Disc({Pattern(300), Pattern(200), Data(100)}), 0},
    };
    int i = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Drives("image:" + MakeDisc(c.disc, "disc" + std::to_string(++i) + ".cue"));
        ASSERT_EQ(_CduReadTOC(0, nullptr), 0);
        EXPECT_EQ(CduState.lastSessionFrame, c.lastSession);
        CdTrackNode* data = nullptr;
        ASSERT_EQ(_CduGetTrack(0, 2, &data), 0);
        EXPECT_EQ(data->startFrame, 650 + (c.lastSession ? 11400u : 0u));
        _CduTerminate();
    }
    // A drive that does not know the request has a disc of one session;
    // the table is read all the same, and forgotten with the table.
    Drives("image:" + MakeDisc(cases[0].disc, "again.cue"));
    ASSERT_EQ(_CduReadTOC(0, nullptr), 0);
    ASSERT_NE(CduState.lastSessionFrame, 0u);
    // Releasing the drive must clear the value, or the next disc, of one session, would inherit
    // it.
    ASSERT_EQ(_CduReleaseDrive(0, 1), 0);
    EXPECT_EQ(CduState.lastSessionFrame, 0u);
    FakeDrive fake('E', [answer = TocHandler(FakeToc::Of({150, 1000}, 2000, {2}))](FakeRequest& r) -> APIRET {
        // Only the session request fails, and its error must not become the result of the whole
        // read.
        if (r.category == 0x81 && r.function == 0x66) return 3;
        return answer(r);
    });
    ASSERT_EQ(_CduReadTOC(0, nullptr), 0);
    EXPECT_EQ(CduState.lastSessionFrame, 0u);
    EXPECT_EQ(CduState.trackCount, 2u);
}

TEST_F(CduTest, TheLoadedDiscIsTheOneInTheDriveOnlyWhenItsWholeTableIs) {
    const std::string listed = MakeDisc(Disc({Pattern(300), Pattern(200)}), "listed.cue");
    // One frame more in the last track leaves both starts at 150 and 450 and moves only the
    // lead-out, from 650 to 651. A check that compared starts alone would take it for the listed
    // disc.
    const std::string other = MakeDisc(Disc({Pattern(300), Pattern(201)}), "other.cue");
    struct Case {
        const char* name;
        std::function<void()> change;
        CduResult rc;
    } cases[] = {
        {"nothing changed", [] {}, 0},
        {"the same disc again", [&] { EXPECT_EQ(os2::cdrom::MountImage('E', listed), ""); }, 0},
        {"another disc (one frame longer)", [&] { EXPECT_EQ(os2::cdrom::MountImage('E', other), ""); },
         ERR_CDU_DISC_CHANGED},
        {"no disc", [] { EXPECT_TRUE(os2::cdrom::RemoveDisc('E')); }, ERR_CDU_DISC_CHANGED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Drives("image:" + listed);
        ASSERT_EQ(_CduReadTOC(0, nullptr), 0);
        HFILE h = 0;
        ULONG action = 0;
        ASSERT_EQ(DosOpen("E:", &h, &action, 0, 0, OPEN_ACTION_OPEN_IF_EXISTS, 0xE040, nullptr), NO_ERROR);
        // The change happens while the handle is already open, so the check must ask the drive
        // again. Mounting the same image anew is no change, because the tables decide.
        c.change();
        EXPECT_EQ(_CduCheckLoadedDisc(h), c.rc);
        // The check changes nothing of what is loaded.
        EXPECT_EQ(CduState.trackCount, 2u);
        EXPECT_EQ(TrackStarts(), (std::vector<int>{150, 450}));
        DosClose(h);
        _CduTerminate();
    }

    // Tables that differ only in one thing.
    const FakeToc loaded = FakeToc::Of({150, 1000, 2000}, 3000, {3});
    // Against the loaded table these differ in turn in the lead-out, in the mark on track 3, in
    // the second start and in the number of tracks.
    std::vector<FakeToc> differing = {
        FakeToc::Of({150, 1000, 2000}, 3001, {3}), FakeToc::Of({150, 1000, 2000}, 3000),
        FakeToc::Of({150, 1001, 2000}, 3000, {3}), FakeToc::Of({150, 1000}, 3000)};
    Drives("image:" + listed);
    // One round more than there are differing tables. The last one answers with the loaded table
    // itself and must give 0, which shows that exchanging the fake drive does not by itself count
    // as a change.
    for (size_t i = 0; i <= differing.size(); ++i) {
        SCOPED_TRACE("table " + std::to_string(i));
        std::unique_ptr<FakeDrive> fake = std::make_unique<FakeDrive>('E', TocHandler(loaded));
        ASSERT_EQ(_CduReadTOC(0, nullptr), 0);
        fake = std::make_unique<FakeDrive>('E', TocHandler(i < differing.size() ? differing[i] : loaded));
        HFILE h = 0;
        ULONG action = 0;
        ASSERT_EQ(DosOpen("E:", &h, &action, 0, 0, OPEN_ACTION_OPEN_IF_EXISTS, 0xE040, nullptr), NO_ERROR);
        EXPECT_EQ(_CduCheckLoadedDisc(h), i < differing.size() ? ERR_CDU_DISC_CHANGED : 0);
        DosClose(h);
    }
    _CduTerminate();
    HFILE none = 0;
    // With no table loaded there is nothing to compare, which is reported as ERR_CDU_NO_TOC and
    // not as a changed disc.
    EXPECT_EQ(_CduCheckLoadedDisc(none), ERR_CDU_NO_TOC);
}

}  // namespace
