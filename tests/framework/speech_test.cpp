/*
 * Follows a message from speak() to the three places it can end up: the voice, the message window
 * and the history. Speech, Display and SpeechHistoryService are singletons reached through
 * get_instance(), while spoken() holds what the voice was given. The same text said again too soon
 * is dropped, so tests move clock() by hand before repeating themselves. The last tests leave
 * speak() aside in places and drive the history and the line wrapping directly.
 */
#include <gtest/gtest.h>

#include <functional>

#include "libbrannock/display.hpp"
#include "libbrannock/speech.hpp"
#include "support/headless_test.hpp"

using namespace brannock;

class SpeechTest : public HeadlessTest {};

TEST_F(SpeechTest, RepeatSuppressionWindow) {
  clock().set(1000);
  speak("hello");
  clock().advance(249);
  speak("hello");
  EXPECT_EQ(spoken().messages.size(), 1u);
  EXPECT_EQ(SpeechHistoryService::get_instance().get_history_size(), 1u);
  speak("other");  // a different text goes at once
  EXPECT_EQ(spoken().messages.size(), 2u);
  // Exactly 250 ms is already outside the window: "other" went out at 1249 and goes again at 1499,
  // while "hello" after 249 ms was dropped and left no second history entry.
  clock().advance(250);
  speak("other");
  EXPECT_EQ(spoken().messages.size(), 3u);
}

TEST_F(SpeechTest, PriorityAndInterruptReachTheProvider) {
  speak("a", false, "important");
  speak("b", true, "notification");
  // A priority name that is not known counts as Normal.
  speak("c", true, "whatever");
  ASSERT_EQ(spoken().messages.size(), 3u);
  EXPECT_FALSE(spoken().messages[0].interrupt);
  EXPECT_EQ(spoken().messages[0].priority, Priority::Important);
  EXPECT_EQ(spoken().messages[1].priority, Priority::Notification);
  EXPECT_EQ(spoken().messages[2].priority, Priority::Normal);
}

TEST_F(SpeechTest, BlankMessageClearsTheWindowButStaysOutOfHistory) {
  speak("Something to read");
  EXPECT_TRUE(Display::get_instance().has_lit_pixels());
  speak("   ");
  EXPECT_FALSE(Display::get_instance().has_lit_pixels());
  EXPECT_EQ(SpeechHistoryService::get_instance().get_history_size(), 1u);
}

// The screen keeps a message said again as it is, but not once something was drawn over it.
TEST_F(SpeechTest, AMessageSaidAgainIsDrawnAgainOnceCoveredOver) {
  Display& display = Display::get_instance();
  // Clearing and painting the whole window black must both make the display forget that the
  // message is still showing.
  const std::function<void()> covers[] = {
      [&] { display.clear(); },
      [&] { display.fill_rect(0, 0, display.width(), display.height(), 0x000000); },
  };
  for (const auto& cover : covers) {
    speak("Said twice");
    cover();
    ASSERT_FALSE(display.has_lit_pixels());
    // Past the repeat window, or the second speak() would be dropped before it could draw.
    clock().advance(1000);
    speak("Said twice");
    EXPECT_TRUE(display.has_lit_pixels());
    // The next round opens with the same text, which would otherwise count as a repeat of this
    // one.
    clock().advance(1000);
  }
}

TEST_F(SpeechTest, PlainAndAccentedLinesAreBothDrawn) {
  Display& display = Display::get_instance();
  // The literal is split after \x87 because a hex escape takes in every hex digit that follows,
  // and the "a" is one.
  for (const char* text : {"Plain words", "\xC3\x87" "a, d\xC3\xA9j\xC3\xA0 vu"}) {
    display.clear();
    speak(text);
    EXPECT_TRUE(display.has_lit_pixels()) << text;
  }
}

TEST_F(SpeechTest, WithoutAnyVoiceTheTextIsStillDrawnAndKept) {
  Speech::get_instance().set_provider(nullptr);
  speak("Only on screen");
  EXPECT_TRUE(Display::get_instance().has_lit_pixels());
  EXPECT_EQ(SpeechHistoryService::get_instance().get_most_recent(), "Only on screen");
}

TEST_F(SpeechTest, HistoryRingAndNavigation) {
  auto& h = SpeechHistoryService::get_instance();
  // With an empty history each direction speaks its own notice, and none of the three is stored.
  speak_previous();
  speak_next();
  speak_current();
  EXPECT_EQ(spoken().texts(), (std::vector<std::string>{"No previous messages", "No next messages", "No messages in history"}));
  spoken().clear();

  speak("only");
  // A single entry is both ends at once, so going back calls it first and going forward calls it
  // last.
  speak_previous();
  clock().advance(300);
  speak_next();
  EXPECT_EQ(spoken().texts(), (std::vector<std::string>{"only", "First: only", "Last: only"}));

  h.clear_history();
  spoken().clear();
  for (const char* t : {"A", "B", "C"}) speak(t);
  // Going back reads C, B, then "First: A", and the fourth step wraps round to C without a prefix.
  // speak_current() then repeats C without moving.
  for (int i = 0; i < 4; ++i) {
    clock().advance(300);  // past the repeat window
    speak_previous();
  }
  clock().advance(300);
  speak_current();
  auto texts = spoken().texts();
  EXPECT_EQ(std::vector<std::string>(texts.begin() + 3, texts.end()),
            (std::vector<std::string>{"C", "B", "First: A", "C", "C"}));
  EXPECT_EQ(h.get_history_size(), 3u);  // navigation never adds
  for (const auto& m : std::vector<RecordingSpeech::Message>(spoken().messages.begin() + 3, spoken().messages.end())) {
    EXPECT_EQ(m.priority, Priority::Important);
    EXPECT_TRUE(m.interrupt);
  }

  spoken().clear();
  speak("D");  // a new message resets the cursor
  // From a reset cursor, going forward starts at the oldest entry: A, B, C, "Last: D", then A
  // again.
  for (int i = 0; i < 5; ++i) {
    clock().advance(300);
    speak_next();
  }
  EXPECT_EQ(spoken().texts(), (std::vector<std::string>{"D", "A", "B", "C", "Last: D", "A"}));

  // Four entries plus twelve make sixteen; the ten that fit are m2 to m11.
  for (int i = 0; i < 12; ++i) speak("m" + std::to_string(i));
  EXPECT_EQ(h.get_history_size(), 10u);
  EXPECT_EQ(h.history.front(), "m2");
  speak("  m12\t");  // a full history overwrites its oldest entry with the trimmed text
  EXPECT_EQ(h.history, (std::vector<std::string>{"m3", "m4", "m5", "m6", "m7", "m8", "m9", "m10", "m11", "m12"}));
  clock().advance(300);
  speak_previous();
  EXPECT_EQ(spoken().last(), "m12");
}

// The message font's glyphs are made when the window opens, not by the first message that has them.
TEST_F(SpeechTest, EveryPrintableGlyphIsReadyWhenTheWindowOpens) {
  Display& display = Display::get_instance();
  // Read before closing, so that the window reopens with the same title and size.
  const std::string title = display.title();
  const int width = display.width(), height = display.height();
  display.close();
  const brannock::OrRefusal<> opened = display.open(title, width, height);
  ASSERT_TRUE(opened) << opened.reason();
  // Space to tilde is 126 - 32 + 1 = 95 glyphs.
  EXPECT_EQ(display.rendered_glyphs(), static_cast<size_t>('~' - ' ' + 1));
  EXPECT_FALSE(display.has_lit_pixels());  // what was drawn to make them ready is not left on the screen
  speak("Ready");
  EXPECT_TRUE(display.has_lit_pixels());
}

TEST_F(SpeechTest, HistoryKeepsTheNewestThroughNewSizesAndClears) {
  auto& h = SpeechHistoryService::get_instance();
  // The history outlives the test, so the destructor puts its size back however the test ends.
  struct KeepSize {
    int size = SpeechHistoryService::get_instance().max_size;
    ~KeepSize() { SpeechHistoryService::get_instance().set_max_size(size); }
  } keep;
  for (const char* t : {"a", "b", "c"}) h.add_message(t);
  h.set_max_size(2);
  EXPECT_EQ(h.history, (std::vector<std::string>{"b", "c"}));
  // Growing keeps b and c; of the five entries after d, e and f, only b has to go.
  h.set_max_size(4);
  for (const char* t : {"d", "e", "f"}) h.add_message(t);
  EXPECT_EQ(h.history, (std::vector<std::string>{"c", "d", "e", "f"}));
  h.clear_history();
  h.add_message(std::string(300, 'x'));  // longer than an entry's room
  h.add_message("g");
  EXPECT_EQ(h.history, (std::vector<std::string>{std::string(300, 'x'), "g"}));
}

TEST(WrapText, Cases) {
  struct Case {
    std::string text;
    int width;
    std::vector<std::string> lines;
  };
  // Newlines become spaces, yet tab stops count from the last newline: "breaks" fills six columns,
  // so the tab adds two to reach column eight. A hyphen allows a break after it, leading spaces
  // stay and trailing ones go.
  const Case cases[] = {
      {"", 10, {}},
      {"    ", 10, {}},
      {"one two three four", 9, {"one two", "three", "four"}},
      {"line\nbreaks\tand tabs", 40, {"line breaks  and tabs"}},  // the tab stop counts from the line start
      {"a well-known fact", 8, {"a well-", "known", "fact"}},
      {"abcdefghijklmnop", 5, {"abcde", "fghij", "klmno", "p"}},
      {"ab cdefghijklmn op", 5, {"ab cd", "efghi", "jklmn", "op"}},  // a long word fills the line it starts on
      {"  lead", 10, {"  lead"}},
      {"end   ", 10, {"end"}},
  };
  for (const auto& c : cases) EXPECT_EQ(wrap_text(c.text, c.width), c.lines) << c.text;
  // Wrapped one after another into the same buffers, as the message screen does (short texts
  // after long ones): nothing of an earlier text shows through.
  WrapBuffers buffers;
  std::vector<std::string> lines;
  // Backwards, the three lines of "one two three four" come just before the two blank texts, which
  // must give none.
  for (auto c = std::rbegin(cases); c != std::rend(cases); ++c) {
    const size_t count = wrap_text(c->text, c->width, buffers, lines);
    // Only the first count entries belong to this text, so the rest of the vector is not compared.
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + static_cast<long>(count)), c->lines) << c->text;
  }
}

TEST_F(SpeechTest, LongMessagesWrapToTheWindow) {
  // The run of x has no place to break, so it has to be cut at the window's width.
  speak(std::string(200, 'x') + " tail");
  const auto& lines = Display::get_instance().last_lines();
  ASSERT_GT(lines.size(), 1u);
  int width = Display::get_instance().line_width_chars();
  for (const auto& l : lines) EXPECT_LE(static_cast<int>(l.size()), width);
}
