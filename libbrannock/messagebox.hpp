// Message boxes and dialogues: the game stops and speaks until the player confirms.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "libbrannock/sound.hpp"

namespace brannock {

// Speaks `text` with the key hint and blocks until Return or Escape; any other key repeats it.
void messagebox(const std::string& text, const SoundBank* sounds = nullptr);
// A record holding "entries" plays as a dialogue, with `sounds` as the bank for the sounds
// before its entries; a JSON string is a plain message; any other value is shown as its JSON text.
void messagebox(const nlohmann::json& value, const SoundBank* sounds = nullptr);
// A string literal would fit both forms above; it is plain text.
void messagebox(const char* text, const SoundBank* sounds = nullptr);

// What one dialogue entry says: empty when it has nothing to say.
std::string format_dialog_entry(const nlohmann::json& entry);

// The keys a dialogue record, and each of its entries, is read for: any other key is read by
// nobody. A record without "entries" is no dialogue but a message of its own text.
const std::vector<std::string_view>& dialog_keys();
const std::vector<std::string_view>& dialog_entry_keys();

// The dialogue key hint is given once per run.
bool dialog_hint_given();

}  // namespace brannock
