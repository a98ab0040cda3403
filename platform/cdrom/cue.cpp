/*
 * Turns the text of a cue sheet into a DiscImage: its files, the runs of frames on the disc, the
 * table of contents and the start of the last session. ParseCueSheet loads the sheet and
 * ParseCueText runs one CueParser over it. The line handlers check each command against the ones
 * before it and collect files and tracks, with times still relative to a file. Layout then walks
 * both lists with one running cursor and makes the times absolute. A failed step leaves its
 * message in error_ and returns false, and the caller's image is assigned only once the whole
 * layout has passed.
 */
#include "cdrom/cue.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <optional>

#include "cdrom/packets.h"
#include "cdrom/regular_file.h"

namespace os2::cdrom {
namespace {

// The top byte is widened to unsigned before its shift, since a value of 80h or more would
// otherwise reach the sign bit of int. The bytes 44 AC 00 00 give 0xAC44, which is 44100.
uint32_t Le32(const unsigned char* p) {
    return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24;
}
uint16_t Le16(const unsigned char* p) {
    return uint16_t(p[0] | p[1] << 8);
}

// A track as the sheet states it, with times in frames from the start of a file. index0File is
// kept apart from fileIndex because a FILE line may come between the two indexes, and their times
// can be compared only within one file.
struct PendingTrack {
    uint32_t number = 0;
    bool data = false;
    int32_t fileIndex = -1;
    std::optional<uint32_t> index0;
    std::optional<uint32_t> index1;
    int32_t index0File = -1;
    uint32_t pregap = 0;
    int pregapLine = 0;
    int line = 0;
    bool beginsSession = false;  // the first track of a session after the first
};

// Serves one sheet only: the lists and the session state are never reset, so a second Parse would
// add to the first.
class CueParser {
  public:
    CueParser(std::string_view name, std::string baseDir) : name_(name), baseDir_(std::move(baseDir)) {}

    bool Parse(std::string_view text, DiscImage* out, std::string* err) {
        int line = 0;
        size_t pos = 0;
        while (pos <= text.size()) {
            size_t eol = text.find('\n', pos);
            if (eol == std::string_view::npos) eol = text.size();
            std::string_view l = text.substr(pos, eol - pos);
            ++line;
            pos = eol + 1;
            if (!l.empty() && l.back() == '\r') l.remove_suffix(1);
            if (!ParseLine(l, line)) return Fail(err);
            if (eol == text.size()) break;
        }
        // Layout takes tracks_.back() without asking, so a sheet with no track has to be turned
        // away before it.
        if (tracks_.empty()) {
            error_ = Where(0) + "no TRACK in the sheet";
            return Fail(err);
        }
        // Still set here when a REM SESSION that opened a new session was the last thing of note
        // in the sheet, with no TRACK after it.
        if (nextSessionLine_) {
            error_ = Where(nextSessionLine_) + "session holds no TRACK";
            return Fail(err);
        }
        if (!Layout(out)) return Fail(err);
        return true;
    }

  private:
    std::string Where(int line) const { return std::string(name_) + ":" + std::to_string(line) + ": "; }
    bool Error(int line, const std::string& why) {
        error_ = Where(line) + why;
        return false;
    }
    bool Fail(std::string* err) {
        if (err) *err = error_;
        return false;
    }

    // Splits a line into words; a double-quoted word may hold blanks.
    static bool Words(std::string_view l, std::vector<std::string>* words) {
        // A quote counts only at the start of a word, and the closing quote ends the word even
        // with no blank after it: "a"b gives the two words a and b. An empty pair of quotes gives
        // an empty word, which still counts in the size checks of the callers.
        size_t i = 0;
        while (i < l.size()) {
            while (i < l.size() && (l[i] == ' ' || l[i] == '\t')) ++i;
            if (i >= l.size()) break;
            std::string w;
            if (l[i] == '"') {
                size_t close = l.find('"', i + 1);
                if (close == std::string_view::npos) return false;
                w.assign(l.substr(i + 1, close - i - 1));
                i = close + 1;
            } else {
                while (i < l.size() && l[i] != ' ' && l[i] != '\t') w += l[i++];
            }
            words->push_back(std::move(w));
        }
        return true;
    }

    // The cast to unsigned char is needed because toupper is undefined for negative values, which
    // bytes above 7Fh may be as plain char. File names are not passed through here, as case
    // matters in them.
    static std::string Upper(std::string s) {
        for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        return s;
    }

    bool BadTime(int line, const std::string& word) {
        return Error(line, "bad time \"" + word + "\" (MM:SS:FF up to 99:59:74)");
    }

    bool ParseLine(std::string_view l, int line) {
        std::vector<std::string> w;
        if (!Words(l, &w)) return Error(line, "unclosed quote");
        if (w.empty()) return true;
        std::string key = Upper(w[0]);
        // Must be tested before the ignored commands, since REM is one of them and would swallow
        // the session mark.
        if (key == "REM" && w.size() >= 2 && Upper(w[1]) == "SESSION") return ParseSession(w, line);
        static const char* const kIgnored[] = {"REM",     "TITLE", "PERFORMER", "SONGWRITER",
                                               "CATALOG", "ISRC",  "FLAGS",     "CDTEXTFILE"};
        for (const char* k : kIgnored)
            if (key == k) return true;
        if (key == "FILE") return ParseFile(w, line);
        if (key == "TRACK") return ParseTrack(w, line);
        if (key == "INDEX") return ParseIndex(w, line);
        if (key == "PREGAP") {
            if (tracks_.empty() || w.size() != 2) return Error(line, "PREGAP needs a TRACK and a time");
            // INDEX 01 closes the track's lead-up. Until then a further PREGAP replaces the
            // earlier one.
            if (tracks_.back().index1) return Error(line, "PREGAP after INDEX 01");
            auto t = ParseMsf(w[1]);
            if (!t) return BadTime(line, w[1]);
            tracks_.back().pregap = *t;
            tracks_.back().pregapLine = line;
            return true;
        }
        return Error(line, "unsupported command \"" + w[0] + "\"");
    }

    // "REM SESSION nn": the tracks that follow are in session nn, which is
    // the current session (a sheet may name the first before its first
    // track) or the next one.
    bool ParseSession(const std::vector<std::string>& w, int line) {
        if (w.size() != 3) return Error(line, "REM SESSION needs a number");
        auto n = ParseDecimal(w[2], 99);
        if (!n || *n < 1) return Error(line, "bad session number \"" + w[2] + "\"");
        // session_ moves on only at a TRACK, so a waiting REM SESSION already counts as the
        // current one. After the tracks of session 1, "REM SESSION 02" may be repeated, but "03"
        // is refused until 02 has a track.
        uint32_t current = nextSessionLine_ ? session_ + 1 : session_;
        if (*n == current) return true;
        if (*n != current + 1 || tracks_.empty() || nextSessionLine_)
            return Error(line, "sessions must run 01, 02, 03 ... each with a TRACK");
        nextSessionLine_ = line;
        return true;
    }

    bool ParseFile(const std::vector<std::string>& w, int line) {
        if (w.size() != 3) return Error(line, "FILE needs a name and a type");
        std::string type = Upper(w[2]);
        ImageFile f;
        std::filesystem::path p(w[1]);
        if (p.is_relative()) p = std::filesystem::path(baseDir_) / p;
        f.path = p.string();
        if (type == "WAVE") {
            std::string why;
            f.wave = true;
            if (!ProbeWave(f.path, &f.dataOffset, &f.dataBytes, &why)) return Error(line, w[1] + ": " + why);
        } else if (type == "BINARY") {
            RegularFile file;
            std::string why;
            if (!file.Open(f.path, &why)) return Error(line, w[1] + ": " + why);
            f.dataBytes = file.Size();
        } else {
            return Error(line, "unsupported file type \"" + w[2] + "\"");
        }
        // Every frame of a file lies on the disc, so a file longer than a
        // disc is refused here, before its count could be cut to 32 bits.
        uint64_t frames = (f.dataBytes + kRawSectorBytes - 1) / kRawSectorBytes;
        // The count is rounded up, so 2,353 bytes make 2 frames, and zero means that the file
        // holds no data at all.
        if (frames == 0) return Error(line, w[1] + ": empty file");
        if (frames > kLastMsfFrame - kLeadInFrames)
            return Error(line, w[1] + ": " + std::to_string(frames) + " frames, more than a disc holds");
        f.frames = static_cast<uint32_t>(frames);
        // files_ and fileLines_ grow together, so that one index serves both when Layout has to
        // name the FILE line at fault.
        files_.push_back(std::move(f));
        fileLines_.push_back(line);
        return true;
    }

    bool ParseTrack(const std::vector<std::string>& w, int line) {
        if (files_.empty()) return Error(line, "TRACK before FILE");
        if (w.size() != 3) return Error(line, "TRACK needs a number and a type");
        auto n = ParseDecimal(w[1], 99);
        if (!n || *n < 1) return Error(line, "bad track number \"" + w[1] + "\"");
        // Track n therefore sits at tracks_[n - 1], and the limit of 99 lets the last number fit
        // the 8-bit field of the Toc.
        if (*n != tracks_.size() + 1) return Error(line, "track numbers must run 1, 2, 3 ... without gaps");
        // Later code reads index1 of earlier tracks without a test: ParseIndex for the previous
        // track, Layout for all of them. The last track has no TRACK line after it, so Layout
        // checks that one itself.
        if (!tracks_.empty() && !tracks_.back().index1)
            return Error(tracks_.back().line, "track has no INDEX 01");
        std::string type = Upper(w[2]);
        PendingTrack t;
        if (type == "AUDIO") {
            t.data = false;
        } else if (type == "MODE1/2352" || type == "MODE2/2352") {
            t.data = true;
        } else {
            return Error(line, "unsupported track type \"" + w[2] + "\"");
        }
        t.number = *n;
        // Provisional: INDEX 01 sets it again if another FILE line comes first.
        t.fileIndex = static_cast<int32_t>(files_.size() - 1);
        t.line = line;
        // The session begins with its first track, not with the REM line, so the mark is used up
        // here.
        if (nextSessionLine_) {
            t.beginsSession = true;
            ++session_;
            nextSessionLine_ = 0;
        }
        tracks_.push_back(t);
        return true;
    }

    bool ParseIndex(const std::vector<std::string>& w, int line) {
        if (tracks_.empty()) return Error(line, "INDEX before TRACK");
        if (w.size() != 3) return Error(line, "INDEX needs a number and a time");
        PendingTrack& t = tracks_.back();
        auto number = ParseDecimal(w[1], 99);
        if (!number) return Error(line, "bad index number \"" + w[1] + "\"");
        auto time = ParseMsf(w[2]);
        if (!time) return BadTime(line, w[2]);
        // Times count from 0, so a file of 10 frames takes indexes 0 to 9. files_ cannot be empty
        // here, because a TRACK is accepted only after a FILE.
        if (*time >= files_.back().frames) return Error(line, "index lies beyond the end of its file");
        if (*number == 0) {
            if (t.index1) return Error(line, "INDEX 00 after INDEX 01");
            t.index0 = *time;
            t.index0File = static_cast<int32_t>(files_.size() - 1);
        } else if (*number == 1) {
            if (t.index1) return Error(line, "second INDEX 01");
            // INDEX 01 decides the file of the track: a FILE line may
            // stand between a track's INDEX 00 and its INDEX 01.
            t.fileIndex = static_cast<int32_t>(files_.size() - 1);
            // Equal times are allowed and mean a pause of no length. Times in different files have
            // different origins, so they are not compared.
            if (t.index0 && *t.index0 > *time && t.fileIndex == t.index0File)
                return Error(line, "INDEX 01 before INDEX 00");
            // Within one file the tracks must follow each other.
            if (tracks_.size() > 1) {
                const PendingTrack& prev = tracks_[tracks_.size() - 2];
                // Equal times are refused here, as the earlier track would then hold nothing of
                // the file.
                if (prev.fileIndex == t.fileIndex && *prev.index1 >= *time)
                    return Error(line, "INDEX 01 not after the previous track's");
            }
            t.index1 = *time;
        }
        // Further indexes mark points inside a track; no drive reports them.
        return true;
    }

    // Takes the files in sheet order and places their frames at cursor. For a file of 1,000 frames
    // with INDEX 01 at 0 and at 400, the tracks start at 150 and 550 and the lead-out is 1150. A
    // PREGAP of 150 frames on the second track moves its start to 700 and the lead-out to 1300.
    bool Layout(DiscImage* out) {
        if (!tracks_.back().index1) return Error(tracks_.back().line, "track has no INDEX 01");
        DiscImage img;
        img.files = files_;
        // The lead-out is the frame after the last; each step adds less
        // than a disc holds, so the sum cannot wrap before it is checked.
        uint32_t cursor = kLeadInFrames;
        int pastEnd = 0;  // the line of the FILE or PREGAP that ends the disc after 99:59:74
        size_t ti = 0;
        for (size_t fi = 0; fi < files_.size() && !pastEnd; ++fi) {
            // The frames of this file already placed on the disc; it starts again at 0 for each
            // file, while cursor runs on.
            uint32_t pos = 0;
            auto addFile = [&](uint32_t upTo) {
                // A position already reached adds nothing, so no empty segment arises, for
                // instance when INDEX 01 is at 0.
                if (upTo > pos) {
                    img.segments.push_back({cursor, upTo - pos, static_cast<int32_t>(fi), pos});
                    cursor += upTo - pos;
                    pos = upTo;
                    if (cursor > kLastMsfFrame && !pastEnd) pastEnd = fileLines_[fi];
                }
            };
            // ti is not reset between files. This works because a track's fileIndex is the newest
            // file at its INDEX 01 and so never falls from one track to the next.
            for (; ti < tracks_.size() && tracks_[ti].fileIndex == static_cast<int32_t>(fi); ++ti) {
                const PendingTrack& t = tracks_[ti];
                if (t.beginsSession) {
                    // The frames of the file before the track's own belong
                    // to the session before.
                    bool ownIndex0 = t.index0 && t.index0File == t.fileIndex;
                    // With INDEX 00 at 300 and INDEX 01 at 450 in a file placed at 150, the old
                    // session ends at 450, the gap runs to 11850, and the 150 frames of pause
                    // follow it, so the track starts at 12000.
                    addFile(ownIndex0 ? *t.index0 : *t.index1);
                    img.segments.push_back({cursor, kSessionGapFrames, kSessionGapSegment, 0});
                    cursor += kSessionGapFrames;
                    if (cursor > kLastMsfFrame && !pastEnd) pastEnd = t.line;
                }
                // The frames between INDEX 00 and INDEX 01 are placed before the start is
                // recorded, so they count as the end of the previous track's range in the Toc.
                addFile(*t.index1);
                if (t.pregap) {
                    img.segments.push_back({cursor, t.pregap, kSilenceSegment, 0});
                    cursor += t.pregap;
                    if (cursor > kLastMsfFrame && !pastEnd) pastEnd = t.pregapLine;
                }
                // Each later session overwrites the one before, which leaves the last. It has to
                // follow the gap and the pregap so that the frame equals the track's own start.
                if (t.beginsSession) img.sessions = {true, cursor};
                img.toc.tracks.push_back({cursor, static_cast<uint8_t>(t.data ? 0x40 : 0x00)});
            }
            // The rest of the file goes to the track begun last. A file in which no track starts
            // is placed whole by this line.
            addFile(files_[fi].frames);
        }
        // Comes before the test of ti, because a walk cut short by the limit can leave tracks
        // unplaced too.
        if (pastEnd) return Error(pastEnd, "the disc would end after 99:59:74");
        if (ti != tracks_.size()) return Error(tracks_[ti].line, "track lies in no FILE");
        img.toc.firstTrack = 1;
        img.toc.lastTrack = static_cast<uint8_t>(tracks_.size());
        img.toc.leadOutFrame = cursor;
        // A track must hold at least one frame.
        for (size_t i = 0; i < img.toc.tracks.size(); ++i) {
            uint32_t next = i + 1 < img.toc.tracks.size() ? img.toc.tracks[i + 1].startFrame : cursor;
            if (next <= img.toc.tracks[i].startFrame) return Error(tracks_[i].line, "track holds no frame");
        }
        *out = std::move(img);
        return true;
    }

    // A view, not a copy: the caller's string has to outlive the parser.
    std::string_view name_;
    std::string baseDir_;
    std::vector<ImageFile> files_;
    std::vector<int> fileLines_;  // the FILE line of each file
    std::vector<PendingTrack> tracks_;
    uint32_t session_ = 1;     // the session of the last TRACK
    int nextSessionLine_ = 0;  // the line of a REM SESSION that waits for its first TRACK
    std::string error_;
};

}  // namespace

// The empty text is refused first because all_of is true for it. Leading zeros are fine, so "01"
// gives 1, and a number too large for 32 bits fails through ec.
std::optional<uint32_t> ParseDecimal(std::string_view text, uint32_t max) {
    if (text.empty() || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    uint32_t v = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc() || end != text.data() + text.size() || v > max) return std::nullopt;
    return v;
}

// "02:30:10" gives 2 * 4500 + 30 * 75 + 10 = 11260. A third colon would fall into the frames field
// and fail there as a non-digit. The largest result is 449999.
std::optional<uint32_t> ParseMsf(std::string_view text) {
    size_t c1 = text.find(':');
    size_t c2 = c1 == std::string_view::npos ? c1 : text.find(':', c1 + 1);
    if (c2 == std::string_view::npos) return std::nullopt;
    auto m = ParseDecimal(text.substr(0, c1), 99);
    auto s = ParseDecimal(text.substr(c1 + 1, c2 - c1 - 1), 59);
    auto f = ParseDecimal(text.substr(c2 + 1), 74);
    if (!m || !s || !f) return std::nullopt;
    return *m * 4500 + *s * 75 + *f;
}

// Walks the chunks from offset 12 until it meets the data chunk. The two results are written only
// on success, while why must point to a string, since it is written without a test.
bool ProbeWave(const std::string& path, uint64_t* dataOffset, uint64_t* dataBytes, std::string* why) {
    RegularFile in;
    if (!in.Open(path, why)) return false;
    unsigned char riff[12];
    if (!in.ReadAt(0, riff) || std::memcmp(riff, "RIFF", 4) != 0 || std::memcmp(riff + 8, "WAVE", 4) != 0) {
        *why = "not a RIFF WAVE file";
        return false;
    }
    bool haveFmt = false;
    uint64_t offset = 12;
    for (;;) {
        unsigned char hdr[8];
        if (!in.ReadAt(offset, hdr)) {
            *why = "no data chunk";
            return false;
        }
        uint32_t size = Le32(hdr + 4);
        // Only the first 16 bytes are looked at, so a longer fmt chunk passes, and its full size
        // is still skipped below.
        if (std::memcmp(hdr, "fmt ", 4) == 0) {
            unsigned char fmt[16];
            if (size < 16 || !in.ReadAt(offset + 8, fmt)) {
                *why = "short fmt chunk";
                return false;
            }
            uint16_t tag = Le16(fmt), channels = Le16(fmt + 2), bits = Le16(fmt + 14);
            uint32_t rate = Le32(fmt + 4);
            if (tag != 1 || channels != 2 || rate != 44100 || bits != 16) {
                *why = "only 44100 Hz 16-bit stereo PCM is supported";
                return false;
            }
            haveFmt = true;
        } else if (std::memcmp(hdr, "data", 4) == 0) {
            // Without this the samples would be accepted before their format had been checked.
            if (!haveFmt) {
                *why = "data chunk before fmt chunk";
                return false;
            }
            // If the header claims 4 GB but the file has 1,044 bytes with its data at 44, the
            // result is 1,000 bytes. The comparison keeps the unsigned subtraction from wrapping
            // when nothing follows the chunk header.
            uint64_t fileSize = in.Size();
            *dataOffset = offset + 8;
            // A writer that could not seek back leaves the size too large.
            *dataBytes = std::min<uint64_t>(size, fileSize > offset + 8 ? fileSize - offset - 8 : 0);
            return true;
        }
        // RIFF chunks are padded to an even length that the size leaves out: a chunk of 5 bytes
        // moves the offset by 8 + 5 + 1 = 14. The sum is done in 64 bits so that a huge size
        // cannot wrap it back into the file.
        offset += 8 + uint64_t(size) + (size & 1);
    }
}

bool ParseCueText(std::string_view text, std::string_view name, const std::string& baseDir, DiscImage* out,
                  std::string* err) {
    CueParser parser(name, baseDir);
    return parser.Parse(text, out, err);
}

// Unlike ProbeWave, accepts a null err.
bool ParseCueSheet(const std::string& cuePath, DiscImage* out, std::string* err) {
    RegularFile in;
    std::string why;
    std::string text;
    if (in.Open(cuePath, &why)) {
        text.resize(in.Size());
        if (!in.ReadAt(0, std::span(reinterpret_cast<uint8_t*>(text.data()), text.size())))
            why = "cannot read";
    }
    if (!why.empty()) {
        if (err) *err = cuePath + ":0: " + why;
        return false;
    }
    // A bare file name has an empty parent path, and "." then makes the sheet's files relative to
    // the current directory.
    std::string dir = std::filesystem::path(cuePath).parent_path().string();
    return ParseCueText(text, cuePath, dir.empty() ? "." : dir, out, err);
}

}  // namespace os2::cdrom
