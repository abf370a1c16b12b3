/*
 * Pins down how a print job's file is named through its life in the spool folder, by comparing the
 * name functions with tables of expected results. A document title is chosen, made harmless and
 * joined to a fifteen-character prefix and ".ps"; claiming the job turns the extension into
 * ".tmp", and giving it back restores ".ps". The extension alone tells the states apart, so
 * hidden, moved-aside and discarded names have to end in something else. Where a name is taken, an
 * attempt number changes the prefix and a retry loop supplies those numbers. A last table checks
 * which texts can serve as a single folder name.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/Paths.h"
#include "core/SpoolName.h"
#include "core/Text.h"

namespace tarvelo::spool {
namespace {

const std::string kPrefix = "123456789012345";

TEST(SpoolName, TitleMadeSafe) {
  // The literals are split because a hex escape takes in every hex digit that follows: "\x9F"
  // directly before "e" would be read as one longer escape.
  const std::string umlauts =
      "Gr\xC3\xBC\xC3\x9F"
      "e \xC3\xA4\xC3\xB6";  // "Grüße äö"
  // A refused character that is valid UTF-8 becomes one "_", however many bytes it has: U+0085
  // takes two bytes and gives one. Malformed input gives one "_" per byte, so the three bytes of
  // an encoded surrogate give three. The title is a std::string so that the NUL row can carry its
  // length of 3; a plain literal would end after "a".
  struct Case {
    const char* what;
    std::string title;
    std::string expected;
  } cases[] = {
      {"plain", "Rechnung.docx", "Rechnung.docx"},
      {"empty", "", ""},
      {"umlauts kept", umlauts, umlauts},
      {"slashes", "a/b//c", "a_b__c"},
      {"characters Windows names refuse", "a\\b:c*d?e\"f<g>h|i", "a_b_c_d_e_f_g_h_i"},
      {"C0, DEL and C1 controls",
       "a\tb\nc\x7F"
       "d\xC2\x85"
       "e",
       "a_b_c_d_e"},
      {"NUL", std::string("a\0b", 3), "a_b"},
      {"stray continuation byte", "a\x80z", "a_z"},
      {"lead byte without its continuation", "a\xC3z", "a_z"},
      {"truncated at the end", "ab\xE2\x82", "ab__"},
      {"overlong form", "\xC0\xAF", "__"},
      {"surrogate", "\xED\xA0\x80", "___"},
      {"above U+10FFFF", "\xF4\x90\x80\x80", "____"},
      {"four-byte character kept", "\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
      {"dots only", "..", ".."},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(JobFileName(kPrefix, c.title), kPrefix + c.expected + ".ps") << c.what;
  }
}

// What a client calls a job is kept where it names the document; otherwise the document's own
// title, else the default, takes its place.
TEST(SpoolName, DocumentTitleFromTheClientElseTheDocument) {
  // Folders and known document extensions are dropped, but a slash or dot alone proves neither:
  // "Angebot 1/2" and "Preisliste 2.0" stay whole. Placeholders such as "(stdin)", "-" or "0" do
  // not count as titles, and the document's own title is held to the same standard: "stdin" and
  // "/tmp/42.ps" both end in the default.
  const struct {
    const char* client;
    const char* own;
    const char* expected;
  } cases[] = {
      {"Rechnung M\xC3\xA4rz", "Anderes", "Rechnung M\xC3\xA4rz"},
      {"brief.pdf", "", "brief"},
      {"Brief an root.docx", "", "Brief an root"},
      {"C:\\brief.rtf", "", "brief"},
      {"\\\\server\\ablage\\Plan.xlsx", "", "Plan"},
      {"/home/jo/Berichte/Q3 2024.txt", "", "Q3 2024"},
      {"file:///home/jo/Foto.JPG", "", "Foto"},
      {"Angebot 1/2", "", "Angebot 1/2"},
      {"Preisliste 2.0", "", "Preisliste 2.0"},
      {"Kap. 3 Einleitung", "", "Kap. 3 Einleitung"},
      {"(stdin)", "\xD0\x9E\xD1\x82\xD1\x87\xD1\x91\xD1\x82",
       "\xD0\x9E\xD1\x82\xD1\x87\xD1\x91\xD1\x82"},
      {"0", "Quartalsbericht", "Quartalsbericht"},
      {"", "  Protokoll  ", "Protokoll"},
      {"   ", "stdin", "Dokument"},
      {"-", "/tmp/42.ps", "Dokument"},
      {"(stdin)", "", "Dokument"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DocumentTitle(c.client, c.own), c.expected) << c.client << " | " << c.own;
  }
  EXPECT_EQ(TitleForName("Brief"), "Brief");
  // With ".pdf" added, the last extension is no longer ".0", so cutting off the last extension
  // leaves the title whole.
  EXPECT_EQ(TitleForName("Preisliste 2.0"), "Preisliste 2.0.pdf");
}

TEST(SpoolName, LongTitlesCutAtCharacterBoundarySoTheClaimedNameFits) {
  // 300 bytes of ASCII, and of two-byte characters placed so that the limit falls inside one.
  const std::string ascii(300, 'x');
  // The single "x" puts the character boundaries at odd byte counts, so an even limit for the
  // title falls inside a character.
  std::string twoByte = "x";
  for (int i = 0; i < 150; ++i) twoByte += "\xC3\xA4";
  for (const std::string& title : {ascii, twoByte}) {
    std::string name = JobFileName(kPrefix, title);
    // The claimed name is the one measured because ".tmp" is a byte longer than ".ps"; a job name
    // that just fitted could otherwise not be claimed.
    std::string claimed = name.substr(0, name.size() - 3) + ".tmp";
    EXPECT_LE(claimed.size(), kMaxNameBytes);
    // Backing out of a two-byte character costs one byte at most, so a shorter name would mean
    // that more of the title was lost than necessary.
    EXPECT_GE(claimed.size(), kMaxNameBytes - 1);
    std::string kept = name.substr(kPrefix.size(), name.size() - kPrefix.size() - 3);
    // Half a character would be malformed UTF-8 and come back from SafeTitle as "_", so an
    // unchanged result proves a clean cut.
    EXPECT_EQ(SafeTitle(kept), kept) << "cut inside a character";
    EXPECT_EQ(title.compare(0, kept.size(), kept), 0);
  }
}

TEST(SpoolName, PrefixIsFifteenAsciiCharactersAndAttemptsDiffer) {
  // Zeros show that small values are padded to the full length, the largest 64-bit values that big
  // ones do not lengthen the prefix.
  for (auto [seconds, job] :
       {std::pair<std::uint64_t, std::uint64_t>{0, 0}, {1718000000, 42}, {~0ULL, ~0ULL}}) {
    std::string first = JobPrefix(seconds, job, 0);
    EXPECT_EQ(first.size(), kPrefixLength);
    for (char c : first) EXPECT_TRUE(c >= '0' && c <= '9') << first;
    EXPECT_NE(JobPrefix(seconds, job, 1), first);
    EXPECT_EQ(JobPrefix(seconds, job, 1).size(), kPrefixLength);
  }
}

// The writers' hidden and moved-aside names must never be taken for a job, a claimed job or (for
// the moved-aside one) a user's folder, whatever the case of the letters.
TEST(SpoolName, WhatCountsAsAJob) {
  // Only the last extension decides: "job.tmp.ps" is a job, "job.ps.tmp" a claimed one. The dot is
  // required, so "jobps" is neither.
  struct Case {
    std::string name;
    bool job;
    bool claimed;
  } cases[] = {
      {"123456789012345Brief.ps", true, false},
      {"JOB.PS", true, false},
      {"job.Ps", true, false},
      {".ps", true, false},
      {"job.tmp", false, true},
      {"JOB.TMP", false, true},
      {"job.ps.tmp", false, true},
      {"job.tmp.ps", true, false},
      {"job.pdf", false, false},
      {"jobps", false, false},
      {"ps", false, false},
      {"", false, false},
      {HiddenJobName(42, 4711), false, false},
      {MovedAsideName("anna", 1718000000, 3), false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsJobName(FromUtf8(c.name)), c.job) << c.name;
    EXPECT_EQ(IsClaimedJobName(FromUtf8(c.name)), c.claimed) << c.name;
  }
  EXPECT_EQ(HiddenJobName(42, 4711), ".tarvelo-42-4711.part");
  EXPECT_EQ(MovedAsideName("anna", 1718000000, 3), ".anna.moved-1718000000-3");
}

// The claim replaces the name's last extension, never a dot of a folder; giving the claim back
// restores the ".ps" name the converter lists.
TEST(SpoolName, ClaimedAndReturnedNames) {
  // The folder has a dot of its own: for "noext", a search for the last dot in the whole path
  // would cut at "spool" and lose the file name.
  const std::u16string dir = u"spool.d" + std::u16string(1, PathDelim);
  struct Case {
    std::u16string job;
    std::u16string claimed;
  } cases[] = {
      {dir + u"123456789012345Brief.docx.ps", dir + u"123456789012345Brief.docx.tmp"},
      {dir + u"JOB.PS", dir + u"JOB.tmp"},
      {dir + u"noext", dir + u"noext.tmp"},
      {u"A.ps", u"A.tmp"},
  };
  for (const auto& c : cases) EXPECT_EQ(ClaimedName(c.job), c.claimed) << ToUtf8(c.job);
  EXPECT_EQ(ReturnedName(dir + u"123456789012345Brief.tmp"), dir + u"123456789012345Brief.ps");
  // The original spelling is not remembered; a returned name gets a lower-case ".ps".
  EXPECT_EQ(ReturnedName(u"JOB.TMP"), u"JOB.ps");
}

// A claimed or given-back name that is taken gets a mark in the prefix's last characters, so the
// title (and the PDF name proposed from it) stays; a claim put aside is no job and no claim.
TEST(SpoolName, TakenClaimNamesGetAMarkInThePrefix) {
  // The mark is "~" and two digits over the prefix's last three characters: "20240501120000_" with
  // attempt 1 becomes "202405011200~01", still fifteen long, so the title starts where it did.
  // Names too short to have a prefix get the mark appended instead, as "A" becomes "A~03".
  const std::u16string dir = u"d.x" + std::u16string(1, PathDelim);
  struct Case {
    std::u16string job;
    unsigned attempt;
    std::u16string claimed;
    std::u16string returned;
  } cases[] = {
      {dir + u"20240501120000_Brief.docx.ps", 1, dir + u"202405011200~01Brief.docx.tmp",
       dir + u"202405011200~01Brief.docx.ps"},
      {dir + u"20240501120000_Brief.PS", 42, dir + u"202405011200~42Brief.tmp",
       dir + u"202405011200~42Brief.ps"},
      {dir + u"A.ps", 3, dir + u"A~03.tmp", dir + u"A~03.ps"},
      {dir + u"kurz", 1, dir + u"kurz~01.tmp", dir + u"kurz~01.ps"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(ToUtf8(c.job) + " attempt " + std::to_string(c.attempt));
    const std::u16string claimed = ClaimedName(c.job, c.attempt);
    EXPECT_EQ(claimed, c.claimed);
    EXPECT_EQ(ReturnedName(claimed), c.returned);
    // A mark set while giving back an unmarked claim leads to the same name as one set while
    // claiming.
    EXPECT_EQ(ReturnedName(ClaimedName(c.job), c.attempt), c.returned);
  }
  const std::u16string aside = DiscardedName(dir + u"20240501120000_Brief.tmp");
  EXPECT_FALSE(IsJobName(aside) || IsClaimedJobName(aside));
}

// Attempts count from 0: 0 and 1 are taken here and 2 succeeds, which makes three calls. A failure
// ends the loop at once, since another name would not help, and names that stay taken end it after
// kNameAttempts calls.
TEST(SpoolName, TakenNamesAreTriedUntilOneIsFreeOrTheAttemptsEnd) {
  unsigned tries = 0;
  EXPECT_TRUE(TryFreeNames([&](unsigned attempt) {
    ++tries;
    return attempt < 2 ? NameTry::Taken : NameTry::Done;
  }));
  EXPECT_EQ(tries, 3u);
  tries = 0;
  EXPECT_FALSE(TryFreeNames([&](unsigned) {
    ++tries;
    return NameTry::Failed;
  }));
  EXPECT_EQ(tries, 1u);
  tries = 0;
  EXPECT_FALSE(TryFreeNames([&](unsigned) {
    ++tries;
    return NameTry::Taken;
  }));
  EXPECT_EQ(tries, kNameAttempts);
}

}  // namespace
}  // namespace tarvelo::spool

namespace tarvelo {
namespace {

TEST(IsUsableNamespace, OneFolderLevelOnly) {
  // The limit is 255 bytes of UTF-8, not characters, so 128 two-byte letters are already too long.
  // Both slashes are refused on either platform, and of the names made of dots only "." and ".."
  // are, as they mean existing folders.
  const struct {
    std::u16string ns;
    bool usable;
  } cases[] = {
      {u"standard", true},
      {u"mein Namespace 2", true},
      {u"Gr\u00fc\u00dfe", true},
      {u"...", true},
      {std::u16string(255, u'n'), true},
      {u"", false},
      {u".", false},
      {u"..", false},
      {u"a/b", false},
      {u"a\\b", false},
      {u"tab\there", false},
      {u"del\u007f", false},
      {u"c1\u0085", false},
      {std::u16string(256, u'n'), false},
      {std::u16string(128, u'\u00e4'), false},  // 256 bytes in UTF-8
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsUsableNamespace(c.ns), c.usable) << ToUtf8(c.ns);
  }
}

}  // namespace
}  // namespace tarvelo
