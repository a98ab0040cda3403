// What the store keeps of a profile, read where it lies in the file's
// bytes, against the whole profile in memory: the same changes give the
// same applications, keys and values in the same order, and the same file.
#include "profile/profile_content.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "profile/profile_format.h"

namespace {

using os2::profile::CheckedProfile;
using os2::profile::FileBytes;
using os2::profile::ProfileContent;
using os2::profile::ProfileData;
using os2::profile::ProfileSink;

using Bytes = std::vector<uint8_t>;

Bytes Text(const std::string& s) {
    return Bytes(s.begin(), s.end());
}

ProfileContent ContentOf(const Bytes& bytes) {
    std::string why;
    auto checked = CheckedProfile::Check(FileBytes::CopyOf(bytes), &why);
    EXPECT_TRUE(checked) << why;
    return ProfileContent(std::move(checked));
}

Bytes BytesOf(const ProfileContent& content) {
    return *os2::profile::SerializeProfile([&content](ProfileSink& sink) { content.Each(sink); });
}

// The content as a whole profile in memory, through its lookups.
ProfileData AsData(const ProfileContent& content) {
    ProfileData data;
    content.EachApp([&](std::string_view app) {
        auto& a = data.apps.emplace_back();
        a.name = app;
        EXPECT_TRUE(content.EachKey(app, [&](std::string_view key, std::span<const uint8_t> value) {
            a.keys.push_back({std::string(key), Bytes(value.begin(), value.end())});
            auto found = content.Find(app, key);
            EXPECT_TRUE(found && std::equal(found->begin(), found->end(), value.begin(), value.end()))
                << app << "/" << key;
        }));
    });
    return data;
}

// The profile laid out from the end of the file backwards: every record
// lies before the one its chain reaches it from, as another writer may
// lay a file out.
Bytes Backwards(const ProfileData& data) {
    size_t total = sizeof(os2::profile::FileHeader);
    for (const auto& app : data.apps) {
        total += sizeof(os2::profile::AppRecord) + app.name.size() + 1;
        for (const auto& key : app.keys)
            total += sizeof(os2::profile::KeyRecord) + key.name.size() + 1 + key.value.size();
    }
    Bytes out(total);
    size_t end = total;
    auto place = [&](const void* p, size_t n) {
        end -= n;
        if (n) std::memcpy(out.data() + end, p, n);
        return static_cast<uint32_t>(end);
    };
    // Each record goes before the one placed last, its links patched in
    // once the record they lead to has its place.
    auto patch = [&out](uint32_t at, uint32_t value) { std::memcpy(out.data() + at, &value, sizeof value); };
    uint32_t firstApp = 0, lastAppLink = 0;
    for (const auto& app : data.apps) {
        const uint32_t name = place(app.name.c_str(), app.name.size() + 1);
        const auto nameLen = static_cast<uint16_t>(app.name.size() + 1);
        os2::profile::AppRecord rec{0, 0, 0, nameLen, nameLen, name};
        const uint32_t at = place(&rec, sizeof rec);
        if (firstApp == 0) firstApp = at;
        if (lastAppLink != 0) patch(lastAppLink, at);
        lastAppLink = at + offsetof(os2::profile::AppRecord, offNext);
        uint32_t lastKeyLink = at + offsetof(os2::profile::AppRecord, offFirstKey);
        for (const auto& key : app.keys) {
            const uint32_t value = place(key.value.data(), key.value.size());
            const uint32_t keyName = place(key.name.c_str(), key.name.size() + 1);
            const auto keyLen = static_cast<uint16_t>(key.name.size() + 1);
            const auto valueLen = static_cast<uint16_t>(key.value.size());
            os2::profile::KeyRecord keyRec{0, 0, keyLen, keyLen, keyName, valueLen, valueLen, value};
            const uint32_t keyAt = place(&keyRec, sizeof keyRec);
            patch(lastKeyLink, keyAt);
            lastKeyLink = keyAt + offsetof(os2::profile::KeyRecord, offNext);
        }
    }
    os2::profile::FileHeader hdr{os2::profile::kSignature, firstApp, static_cast<uint32_t>(total), 0, 0};
    place(&hdr, sizeof hdr);
    EXPECT_EQ(end, 0u);
    return out;
}

// A profile of many applications, some of several keys, and one of many.
ProfileData StartingProfile() {
    ProfileData data;
    for (int a = 0; a < 300; ++a)
        for (int k = 0; k <= a % 4; ++k)
            data.Set("App" + std::to_string(a), "Key" + std::to_string(k),
                     Text("v" + std::to_string(a * 10 + k)));
    for (int k = 0; k < 40; ++k) data.Set("Many", "K" + std::to_string(k), Text(std::to_string(k)));
    data.Set("Empty value", "K", {});
    return data;
}

TEST(ProfileContent, ChangesGiveWhatTheWholeProfileGives) {
    for (const bool backwards : {false, true}) {
        SCOPED_TRACE(backwards ? "laid out backwards" : "laid out in order");
        ProfileData model = StartingProfile();
        const Bytes file = backwards ? Backwards(model) : *os2::profile::SerializeProfile(model);
        ProfileContent content = ContentOf(file);
        ASSERT_EQ(AsData(content), model);
        ASSERT_EQ(BytesOf(content), *os2::profile::SerializeProfile(model));

        // Names from the file and new ones, so that changes reach
        // applications of the file, their copies, removed ones and new
        // ones, again and again.
        std::mt19937 random(backwards ? 7 : 3);
        auto pick = [&random](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
        auto appName = [&]() -> std::string {
            const int n = pick(20);
            if (n == 0) return "Many";
            if (n == 1) return "Empty value";
            if (n < 4) return "New" + std::to_string(pick(6));
            return "App" + std::to_string(pick(40));
        };
        std::optional<ProfileData> savedModel;
        std::optional<ProfileContent> saved;
        for (int step = 0; step < 3000; ++step) {
            const std::string app = appName();
            const std::string key =
                app == "Many" ? "K" + std::to_string(pick(45)) : "Key" + std::to_string(pick(5));
            const int what = pick(10);
            SCOPED_TRACE("step " + std::to_string(step) + ": " + std::to_string(what) + " " + app + "/" +
                         key);
            if (what < 5) {
                const Bytes value = pick(8) == 0 ? Bytes{} : Text("s" + std::to_string(step));
                ASSERT_EQ(content.Set(app, key, value), model.Set(app, key, value));
            } else if (what < 9) {
                ASSERT_EQ(content.RemoveKey(app, key), model.RemoveKey(app, key));
            } else {
                ASSERT_EQ(content.RemoveApp(app), model.RemoveApp(app));
            }
            ASSERT_EQ(content.Find(app, key).has_value(), model.FindKey(app, key) != nullptr);
            if (step % 50 == 0) {
                ASSERT_EQ(AsData(content), model);
                ASSERT_EQ(BytesOf(content), *os2::profile::SerializeProfile(model));
            }
            // A copy goes its own way (as the store's copy of what is on
            // the disk does) and compares equal only while it is the same.
            if (step % 500 == 0) {
                saved = content;
                savedModel = model;
                ASSERT_TRUE(*saved == content);
            }
            ASSERT_EQ(*saved == content, *savedModel == model);
        }
        ASSERT_EQ(AsData(content), model);
        ASSERT_EQ(AsData(*saved), *savedModel);
        // What it writes reads back as the same.
        ASSERT_EQ(AsData(ContentOf(BytesOf(content))), model);
    }
}

TEST(ProfileContent, AFileLaidOutBackwardsReadsAsTheSameProfile) {
    const ProfileData data = StartingProfile();
    const Bytes bytes = Backwards(data);
    ASSERT_NE(bytes, *os2::profile::SerializeProfile(data));
    auto parsed = os2::profile::ParseProfile(bytes);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(*parsed, data);

    // Such a file whose last application leads back to its first is a loop
    // all the same, whichever way it is laid out.
    Bytes looped = bytes;
    os2::profile::FileHeader hdr;
    std::memcpy(&hdr, looped.data(), sizeof hdr);
    uint32_t last = hdr.offFirstApp;
    for (;;) {
        os2::profile::AppRecord rec;
        std::memcpy(&rec, looped.data() + last, sizeof rec);
        if (rec.offNext == 0) break;
        last = rec.offNext;
    }
    std::memcpy(looped.data() + last + offsetof(os2::profile::AppRecord, offNext), &hdr.offFirstApp, 4);
    std::string why;
    EXPECT_FALSE(os2::profile::ParseProfile(looped, &why));
    EXPECT_NE(why.find("reached twice"), std::string::npos) << why;
}

}  // namespace
