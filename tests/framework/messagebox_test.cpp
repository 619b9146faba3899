/*
 * Drives the message box with scripted keys on a simulated clock and compares everything spoken,
 * in order, with an expected list. A plain value takes one path, a single message that waits to be
 * closed; an object with "entries" takes the other, where each entry may play a sound, is spoken,
 * and then waits for a key. The clock, the leftover keys, the spoken record and the flag for the
 * dialogue hint outlive a single box, so tests that loop over cases call fw->reset() before each
 * one.
 */
#include <gtest/gtest.h>

#include "libbrannock/messagebox.hpp"
#include "support/headless_test.hpp"

using namespace brannock;
using json = nlohmann::json;
using Texts = std::vector<std::string>;

namespace {
const std::string messageHint = "\nPress any key to repeat or enter to continue.";
const std::string dialogHint = "\nPress any key to repeat or enter for next.";
// Expected only when "allow_skip" is true; other dialogues get dialogHint. The leading newline is
// part of the spoken text and is compared too.
const std::string skipHint = "\nPress any key to repeat, enter for next, or escape to skip all.";
}  // namespace

class MessageBoxTest : public HeadlessTest {};

TEST_F(MessageBoxTest, PlainMessageRepeatsOnAnyKeyAndClosesOnReturnOrEscape) {
  for (Key closer : {key::Return, key::Escape}) {
    fw->reset();
    clock().set(1000);
    // A letter within 250 ms is swallowed by the repeat suppression; a later one repeats.
    script().press(key::A, mod::None, 100).press(key::B, mod::None, 300).press(closer);
    messagebox("The gate is locked.");
    const std::string said = "The gate is locked." + messageHint;
    // Two sayings from three keys: the opening one and B's repeat. The closing key repeats nothing
    // and leaves only the blank.
    EXPECT_EQ(spoken().texts(), (Texts{said, said, " "})) << closer;
    for (const auto& m : spoken().messages) {
      EXPECT_TRUE(m.interrupt);
      EXPECT_EQ(m.priority, Priority::Normal);
    }
    // The hint goes into the history with the message; the silencing blank does not.
    EXPECT_EQ(SpeechHistoryService::get_instance().get_most_recent(), trim(said));
  }
}

TEST_F(MessageBoxTest, ValuesThatAreNotDialoguesShowTheirText) {
  // Strings are spoken as they stand, without quotes, and other values as compact JSON. An object
  // without "entries" is no dialogue, so its raw JSON is spoken.
  const std::pair<json, std::string> cases[] = {
      {json("plain words"), "plain words"},
      {json(42), "42"},
      {json(true), "true"},
      {json(nullptr), "null"},
      {json{{"text", "no entries here"}}, R"({"text":"no entries here"})"},
      {json::array({1, "two"}), R"([1,"two"])"},
      {json(std::string("bad \xff byte")), "bad \xff byte"},
  };
  for (const auto& [value, shown] : cases) {
    fw->reset();
    script().press(key::Return);
    messagebox(value);
    // The last case is not valid UTF-8, and a strict dump would throw while the failure message
    // was being built.
    EXPECT_EQ(spoken().texts(), (Texts{shown + messageHint, " "})) << value.dump(-1, ' ', false, json::error_handler_t::replace);
  }
}

TEST_F(MessageBoxTest, DialogueSpeaksSpeakersAndNarrationAndGivesTheHintOncePerRun) {
  json dialog = {{"entries",
                  {{{"speaker", "Witch"}, {"text", "Who walks my graveyard?"}},
                   {{"speaker", "Witch"}, {"text", "She cackles.", }, {"narrative", true}},
                   {{"speaker", ""}, {"text", "Silence."}}}}};
  const std::string first = "Witch: \"Who walks my graveyard?\"";
  // A key other than Return repeats the entry without the hint.
  script().press(key::Space, mod::None, 300).press(key::Return).press(key::Return).press(key::Return);
  messagebox(dialog);
  // Space gives the second "Witch" line; each Return then adds a blank before the next entry.
  // Narration and an empty speaker both leave out the name and the quotation marks.
  EXPECT_EQ(spoken().texts(), (Texts{first + dialogHint, first, " ", "She cackles.", " ", "Silence.", " "}));
  EXPECT_TRUE(dialog_hint_given());

  spoken().clear();
  clock().advance(1000);
  script().press(key::Return).press(key::Return).press(key::Return);
  messagebox(dialog);
  // The hint flag is still set from the first dialogue, so the same first entry now comes without
  // it.
  EXPECT_EQ(spoken().texts(), (Texts{first, " ", "She cackles.", " ", "Silence.", " "}));
}

TEST_F(MessageBoxTest, EscapeSkipsOnlyWhenAllowed) {
  for (bool allowSkip : {false, true}) {
    fw->reset();
    json dialog = {{"allow_skip", allowSkip}, {"entries", {{{"text", "One"}}, {{"text", "Two"}}}}};
    script().press(key::Escape);
    // Without skipping, Escape moves on one entry as Return does, so two entries need two presses.
    if (!allowSkip) script().press(key::Escape);
    messagebox(dialog);
    Texts expected = allowSkip ? Texts{"One" + skipHint, " "} : Texts{"One" + dialogHint, " ", "Two", " "};
    EXPECT_EQ(spoken().texts(), expected) << allowSkip;
    // A press queues a key-down and a key-up, and the box returns on the key-down.
    EXPECT_EQ(script().remaining(), 1u);  // only the release of the last Escape is left
  }
}

TEST_F(MessageBoxTest, EntryWithoutTextPlaysItsSoundAndMovesOn) {
  SoundBank bank;
  bank.set("creak", test_clip(0.2));
  json dialog = {{"entries", {{{"sound", "creak"}}, {{"text", "The coffin opens."}}}}};
  // One Return is enough for two entries, as the silent one waits for its sound and not for a key.
  script().press(key::Return);
  messagebox(dialog, &bank);
  EXPECT_EQ(clock().ticks(), 200u);  // the silent entry's sound was waited for
  // The first entry had nothing to say, so this dialogue gives no hint and the next one will.
  EXPECT_EQ(spoken().texts(), (Texts{"The coffin opens.", " "}));
  EXPECT_FALSE(dialog_hint_given());
}

TEST_F(MessageBoxTest, SoundBeforeEachEntryFollowsItsFallbacks) {
  struct Case {
    const char* name;
    json entry;
    json dialogSound;
    bool bankHasDefault;
    // Each clip has its own length, so the time waited tells which one was played: 300 bell, 200
    // drum, 100 the bank's default. A named key that the bank lacks gives 0, with no fall back to
    // the default.
    uint32_t waitedMs;
  };
  const Case cases[] = {
      {"entry's own sound", {{"text", "x"}, {"sound", "bell"}}, "drum", true, 300},
      {"dialogue's sound", {{"text", "x"}}, "drum", true, 200},
      {"empty sound names fall through", {{"text", "x"}, {"sound", ""}}, "", true, 100},
      {"the bank's dialogue clip", {{"text", "x"}}, nullptr, true, 100},
      {"nothing to play", {{"text", "x"}}, nullptr, false, 0},
      {"a key not in the bank", {{"text", "x"}, {"sound", "missing"}}, nullptr, true, 0},
  };
  for (const Case& c : cases) {
    fw->reset();
    SoundBank bank;
    bank.set("bell", test_clip(0.3));
    bank.set("drum", test_clip(0.2));
    if (c.bankHasDefault) bank.set("dialogue", test_clip(0.1));
    // json::array keeps this a list of one; plain braces around a single json value may copy the
    // value instead.
    json dialog = {{"entries", json::array({c.entry})}};
    // A null in the table means the dialogue has no "sound" field at all.
    if (!c.dialogSound.is_null()) dialog["sound"] = c.dialogSound;
    // The clip goes on a chosen channel, which keeps the volume it had.
    Mixer::get_instance().set_channel_volume(0, 0.3);
    script().press(key::Return);
    messagebox(dialog, &bank);
    EXPECT_EQ(clock().ticks(), c.waitedMs) << c.name;
    // Asking the mixer for a free channel would also pick 0 here, but would put its volume back to
    // 1.0.
    EXPECT_DOUBLE_EQ(Mixer::get_instance().channel_volume(0), 0.3) << c.name;
  }
  // Without a bank nothing is played or waited for.
  fw->reset();
  script().press(key::Return);
  messagebox(json{{"entries", {{{"text", "x"}}}}}, nullptr);
  EXPECT_EQ(clock().ticks(), 0u);
}

TEST_F(MessageBoxTest, KeysPressedDuringTheSoundAreDropped) {
  SoundBank bank;
  bank.set("dialogue", test_clip(0.5));
  Event early;
  early.type = EventType::KeyDown;
  early.key = key::Return;
  // A Return pressed while the sound plays must not close the entry that follows it.
  script().at(100, early).press(key::A, mod::None, 300).press(key::Return).press(key::Return);
  messagebox(json{{"entries", {{{"text", "First"}}, {{"text", "Second"}}}}}, &bank);
  // The second "First" is A's repeat, which shows that the box was still on that entry after the
  // sound. Had the Return at 100 ms counted, the blank would follow the hint line directly.
  EXPECT_EQ(spoken().texts(), (Texts{"First" + dialogHint, "First", " ", "Second", " "}));
}

TEST_F(MessageBoxTest, EscapeOnFirstEntryPlaysNoLaterSound) {
  SoundBank bank;
  bank.set("dialogue", test_clip(0.4));
  script().press(key::Escape);
  messagebox(json{{"allow_skip", true}, {"entries", {{{"text", "A"}}, {{"text", "B"}}}}}, &bank);
  // Going on to B would have played the clip again and brought the clock to 800.
  EXPECT_EQ(clock().ticks(), 400u);  // only the first entry's sound
  EXPECT_FALSE(Mixer::get_instance().any_busy());
}

// Fields of the wrong type don't stop the dialogue: "allow_skip" as the text "yes" still gives
// dialogHint, and a speaker of 7 is not named.
TEST_F(MessageBoxTest, BrokenDialogueRecordsSpeakWhatTheyCan) {
  const std::pair<json, Texts> cases[] = {
      {json{{"entries", "not a list"}}, {}},
      {json{{"entries", nullptr}}, {}},
      {json{{"entries", json::array()}}, {}},
      {json{{"entries", {1, "loose text", nullptr, json::array({"x"})}}}, {}},
      // A number is no text; the next entry is then not the first, so no hint.
      {json{{"entries", {{{"text", 5}}, {{"text", "Spoken"}, {"speaker", 7}, {"narrative", "yes"}}}}},
       {"Spoken", " "}},
      {json{{"allow_skip", "yes"}, {"sound", 3}, {"entries", {{{"text", "Only"}, {"sound", false}}}}},
       {"Only" + dialogHint, " "}},
  };
  for (const auto& [dialog, expected] : cases) {
    fw->reset();
    SoundBank bank;
    bank.set("dialogue", test_clip(0.1));
    // Each spoken entry adds its text and a blank, so half the expected count is the number of
    // Returns needed. Cases that expect nothing queue no key.
    for (size_t i = 0; i < expected.size() / 2; ++i) script().press(key::Return);
    messagebox(dialog, &bank);
    EXPECT_EQ(spoken().texts(), expected) << dialog.dump();
  }
}
