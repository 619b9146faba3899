#include "libbrannock/sound.hpp"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <filesystem>
#include <map>
#include <regex>
#include <thread>

#include "libbrannock/clip_decoder.hpp"
#include "libbrannock/clock.hpp"
#include "libbrannock/input.hpp"
#include "libbrannock/player_settings.hpp"
#include "libbrannock/positional.hpp"
#include "libbrannock/random.hpp"
#include "libbrannock/run_state.hpp"
#include "libbrannock/volume.hpp"

namespace fs = std::filesystem;

namespace brannock {

// ---- the bank ---------------------------------------------------------------------------

const ClipPtr* SoundBank::find(const std::string& key) const {
  // The pointer leads into entries_, so a later set of a new key, an erase or a clear can leave it
  // dangling. Take a copy through get when the clip must outlive such a change.
  auto it = index_.find(key);
  return it == index_.end() ? nullptr : &entries_[it->second].second;
}

ClipPtr SoundBank::get(const std::string& key) const {
  // Null also comes back for a key stored with a null clip; contains tells the two cases apart.
  const ClipPtr* clip = find(key);
  return clip ? *clip : nullptr;
}

void SoundBank::set(const std::string& key, ClipPtr clip) {
  auto it = index_.find(key);
  if (it != index_.end()) {
    // Only the clip changes, so the positions held in index_ stay right and the order of keys is
    // untouched.
    entries_[it->second].second = std::move(clip);
    return;
  }
  // The size before the append is the position the new entry will get: 0 for the first key, 1 for
  // the second. The two steps must stay in this order.
  index_.emplace(key, entries_.size());
  entries_.emplace_back(key, std::move(clip));
}

bool SoundBank::erase(const std::string& key) {
  auto it = index_.find(key);
  if (it == index_.end()) return false;
  entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(it->second));
  // Removing an entry moves the later ones down by one, so their stored positions are all stale.
  // Rebuilding the index makes an erase cost time in proportion to the whole bank.
  index_.clear();
  for (size_t i = 0; i < entries_.size(); ++i) index_.emplace(entries_[i].first, i);
  return true;
}

std::vector<std::string> SoundBank::keys() const {
  std::vector<std::string> out;
  out.reserve(entries_.size());
  for (const auto& e : entries_) out.push_back(e.first);
  return out;
}

void SoundBank::clear() {
  entries_.clear();
  index_.clear();
}

size_t SoundBank::pcm_bytes() const {
  size_t total = 0;
  // A null clip counts as 0, and a clip filed under two keys is counted twice.
  for (const auto& e : entries_) total += e.second ? e.second->pcm_bytes() : 0;
  return total;
}

bool is_clip_file_name(const std::string& name) {
  auto dot = name.rfind('.');
  if (dot == std::string::npos) return false;
  std::string ext = name.substr(dot);
  // The cast to unsigned char matters: tolower is undefined for a negative char, which a name
  // outside ASCII can hold.
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return ext == ".ogg" || ext == ".wav";
}

std::string sound_key_for(const std::string& relativePath) {
  std::string path = relativePath;
  std::replace(path.begin(), path.end(), '\\', '/');
  auto slash = path.rfind('/');
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  // The test looks at the last path part alone, so a dot in a folder name is not taken for an
  // extension. "level.1\Door.Open.WAV" gives "level.1/Door.Open": only the last extension goes,
  // and letter case is kept.
  if (!is_clip_file_name(name)) return {};
  return path.substr(0, path.rfind('.'));
}

namespace {
// Why a folder of clips cannot be listed; nothing when it can or when there is none. Its clips
// would otherwise be missing with nothing to say why.
std::optional<std::string> unreadable_folder(const fs::path& folder) {
  std::error_code ec;
  fs::directory_iterator probe(folder, ec);
  if (!ec || ec == std::errc::no_such_file_or_directory || ec == std::errc::not_a_directory) return std::nullopt;
  return folder.string() + ": the folder cannot be read: " + ec.message();
}

// The key of a file the walk found: its own name below `folder`, whatever a link among them
// points to. Empty when that name is not a clip's.
std::string clip_key_of(const fs::directory_entry& entry, const std::string& folder) {
  return sound_key_for(entry.path().lexically_relative(folder).generic_string());
}

// A link named like a clip that leads nowhere: said, since whoever made it meant a clip by it.
std::optional<std::string> dangling_link(const fs::directory_entry& entry) {
  std::error_code ec;
  if (!entry.is_symlink(ec)) return std::nullopt;
  const bool there = fs::exists(entry.path(), ec);
  if (there) return std::nullopt;
  std::error_code targetEc;
  const std::string link = entry.path().string() + ": a link to " + fs::read_symlink(entry.path(), targetEc).string();
  return ec ? link + " that cannot be followed: " + ec.message() : link + ", which is not there";
}
}  // namespace

SoundBank load_sound_bank(const std::string& folder, BankLoadReport* report) {
  SoundBank bank;
  auto report_error = [&](std::string error) {
    if (report) report->errors.push_back(std::move(error));
  };
  if (std::optional<std::string> error = unreadable_folder(folder)) {
    report_error(std::move(*error));
    return bank;
  }
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) return bank;
  // Collect first, then decode. Files are taken in path order rather than the directory's own
  // order, so the bank - and every random pick among its keys - is the same on every machine.
  std::vector<std::pair<std::string, fs::path>> files;
  // The folders the walk is inside at each depth, as they really are: a linked folder is walked
  // like any other, unless it leads back into one of them.
  std::error_code rootEc;
  std::vector<fs::path> walkedInto{fs::canonical(folder, rootEc)};
  const auto options = fs::directory_options::skip_permission_denied | fs::directory_options::follow_directory_symlink;
  fs::recursive_directory_iterator it(folder, options, ec), end;
  while (!ec && it != end) {
    const fs::directory_entry& entry = *it;
    std::error_code typeEc;
    walkedInto.resize(static_cast<size_t>(it.depth()) + 1);
    if (entry.is_directory(typeEc)) {
      if (std::optional<std::string> error = unreadable_folder(entry.path())) report_error(std::move(*error));
      fs::path real = fs::canonical(entry.path(), typeEc);
      if (!typeEc && std::find(walkedInto.begin(), walkedInto.end(), real) != walkedInto.end()) {
        it.disable_recursion_pending();
        report_error(entry.path().string() + ": a link back into a folder it is in; it is not walked again");
      }
      walkedInto.push_back(std::move(real));
    } else if (std::string key = clip_key_of(entry, folder); !key.empty()) {
      if (entry.is_regular_file(typeEc)) {
        files.emplace_back(std::move(key), entry.path());
      } else if (std::optional<std::string> error = dangling_link(entry)) {
        report_error(std::move(*error));
      }
    }
    it.increment(ec);
  }
  std::sort(files.begin(), files.end(), [](const auto& a, const auto& b) { return a.second < b.second; });

  // Decoding is the whole cost of start-up; spread it over every core. The biggest files are
  // handed out first, so that no core is left decoding one long file after the others are done;
  // each clip still lands in its place in path order.
  std::vector<size_t> bySize(files.size());
  std::vector<uintmax_t> sizes(files.size());
  for (size_t i = 0; i < files.size(); ++i) {
    std::error_code sizeEc;
    bySize[i] = i;
    sizes[i] = fs::file_size(files[i].second, sizeEc);
    if (sizeEc) sizes[i] = 0;
  }
  std::stable_sort(bySize.begin(), bySize.end(), [&](size_t a, size_t b) { return sizes[a] > sizes[b]; });
  std::vector<ClipPtr> clips(files.size());
  std::vector<std::string> errors(files.size());
  std::atomic<size_t> next{0};
  auto store = std::make_shared<PcmStore>();
  auto worker = [&] {
    ClipDecoder decoder(store);
    for (size_t n = next++; n < files.size(); n = next++) {
      const size_t i = bySize[n];
      try {
        clips[i] = decoder.load(files[i].second.string());
      } catch (const std::exception& e) {
        errors[i] = files[i].second.string() + ": " + e.what();
      }
    }
  };
  size_t threads = std::clamp<size_t>(std::thread::hardware_concurrency(), 1, 16);
  threads = std::min(threads, std::max<size_t>(files.size(), 1));
  std::vector<std::thread> pool;
  for (size_t t = 1; t < threads; ++t) pool.emplace_back(worker);
  worker();
  for (auto& t : pool) t.join();

  for (size_t i = 0; i < files.size(); ++i) {
    if (clips[i]) {
      bank.set(files[i].first, std::move(clips[i]));
    } else {
      report_error(std::move(errors[i]));
    }
  }
  return bank;
}

// ---- playing ----------------------------------------------------------------------------

namespace {

// Compiled patterns are kept: the same few prefixes are asked for again and again.
const std::regex* compiled_pattern(const std::string& pattern) {
  auto& cache = run_state().compiledPatterns;
  auto it = cache.find(pattern);
  if (it == cache.end()) {
    std::optional<std::regex> re;
    try {
      re.emplace(pattern, std::regex::ECMAScript);
    } catch (const std::regex_error&) {
      // A malformed pattern is cached as an empty value, so it is compiled and thrown over once
      // and afterwards simply matches nothing.
      re.reset();
    }
    it = cache.emplace(pattern, std::move(re)).first;
  }
  return it->second ? &*it->second : nullptr;
}

double effects_volume() { return VolumeService::get_instance().get_sfx_volume(); }

void run_cut_scene(const ClipPtr* clip) {
  Mixer& mixer = Mixer::get_instance();
  discard_earlier_keys();
  mixer.stop_all();
  double e = effects_volume();
  mixer.set_channel_volume_pair(0, e, e);
  if (!clip || !*clip) return;
  Channel ch = mixer.play(*clip, false, 0);
  if (!ch) return;
  while (mixer.any_busy()) {
    Event ev;
    while (poll_event(ev)) {
      if (ev.type == EventType::KeyDown &&
          (ev.key == key::Escape || ev.key == key::Return || ev.key == key::Space)) {
        mixer.stop_all();
        return;
      }
    }
    discard_pending_events();
    wait(10);
  }
}

}  // namespace

namespace {
// A pattern of letters, digits and underscores only matches the keys that begin with it, which
// are found without the expression: a level's storms each look for theirs as the level is built.
bool is_plain_prefix(const std::string& pattern) {
  // An empty pattern passes as plain and then matches every key, as an empty expression would.
  return std::all_of(pattern.begin(), pattern.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
  });
}

// The bank's entries whose key the pattern matches at its start, in the bank's order.
std::vector<const SoundBank::Entry*> matching_entries(const std::string& pattern, const SoundBank& sounds) {
  std::vector<const SoundBank::Entry*> matches;
  if (is_plain_prefix(pattern)) {
    for (const auto& entry : sounds.entries()) {
      if (entry.first.starts_with(pattern)) matches.push_back(&entry);
    }
    return matches;
  }
  const std::regex* re = compiled_pattern(pattern);
  if (!re) return matches;
  for (const auto& entry : sounds.entries()) {
    // The match is tied to the start of the key but need not reach its end: "step[12]" takes
    // "step1_wood" and not "footstep1".
    if (std::regex_search(entry.first, *re, std::regex_constants::match_continuous)) matches.push_back(&entry);
  }
  return matches;
}
}  // namespace

std::optional<std::string> find_matching_sound(const std::string& pattern, const SoundBank& sounds) {
  const std::vector<const SoundBank::Entry*> matches = matching_entries(pattern, sounds);
  if (matches.empty()) return std::nullopt;
  return choice(matches)->first;
}

std::vector<ClipPtr> find_matching_clips(const std::string& pattern, const SoundBank& sounds) {
  std::vector<ClipPtr> clips;
  for (const SoundBank::Entry* entry : matching_entries(pattern, sounds)) clips.push_back(entry->second);
  return clips;
}

void cut_scene(const SoundBank& sounds, const std::string& soundName) { run_cut_scene(sounds.find(soundName)); }

void cut_scene(const ClipPtr& clip) { run_cut_scene(&clip); }

namespace {

// Everything a play does once the clip is known and any interruption is done.
Channel start_clip(const ClipPtr& clip, const PlayOptions& options) {
  if (!clip) return {};
  double e = effects_volume();
  bool positional = options.playerPos.has_value() && options.objPos.has_value();
  Gains gains{1.0, 1.0};
  if (positional) {
    gains = get_stereo_panning(*options.playerPos, *options.objPos, options.centerDistance, hearingRange);
    if (gains.left == 0.0 && gains.right == 0.0) return {};
  }
  Mixer& mixer = Mixer::get_instance();
  Channel ch = mixer.play(clip, options.loop, -1, options.priority);
  if (!ch) return {};
  const double volume = options.cue ? options.volume * player_settings().sound.cues : options.volume;
  if (positional) {
    mixer.set_volume_pair(ch, volume * gains.left * e, volume * gains.right * e);
    mixer.set_muffled(ch, heard_behind(*options.playerPos, *options.objPos));
  } else {
    mixer.set_volume(ch, volume * e);
  }
  if (options.pause) wait(static_cast<uint32_t>(clip->length_seconds() * 1000.0));
  return ch;
}

void interrupt_everything() {
  discard_pending_events();
  Mixer::get_instance().stop_all();
}

}  // namespace

Channel play_sound(const ClipPtr& clip, const PlayOptions& options) {
  PlayOptions plain = options;  // heard alike on both sides, and nothing waits for it
  plain.playerPos.reset();
  plain.objPos.reset();
  plain.pause = false;
  return play_clip(clip, plain);
}

Channel play_clip(const ClipPtr& clip, const PlayOptions& options) {
  if (options.cutScene) {
    cut_scene(clip);
    return {};
  }
  if (options.interrupt) interrupt_everything();
  return start_clip(clip, options);
}

Channel play_sound(const SoundBank& sounds, const std::string& key, const PlayOptions& options) {
  // A cut scene takes the key literally, even when `pattern` is set.
  if (options.cutScene) {
    cut_scene(sounds, key);
    return {};
  }
  const ClipPtr* clip = nullptr;
  if (options.pattern && !sounds.empty()) {
    const std::vector<const SoundBank::Entry*> matches = matching_entries(key, sounds);
    // A pattern without a match returns before the interruption, so running sounds go on. A plain
    // key that is missing still interrupts them, since its lookup is judged only at the end.
    if (matches.empty()) return {};
    clip = &choice(matches)->second;
  } else {
    clip = sounds.find(key);
  }
  if (options.interrupt) interrupt_everything();
  return clip ? start_clip(*clip, options) : Channel{};
}

Channel play_random(const SoundBank& sounds, const std::string& soundName, bool pause, bool interrupt) {
  PlayOptions options;
  options.pattern = true;
  options.pause = pause;
  options.interrupt = interrupt;
  return play_sound(sounds, soundName, options);
}

Channel play_ambiance(const SoundBank& sounds, const std::vector<std::string>& soundNames, int probability,
                      bool /*randomLocation*/) {
  // The probability is a percentage: at 0 nothing plays, at 100 the draw always passes. The draw
  // comes first, so each call uses up a random number even when no channel is free.
  if (randint(1, 100) > probability) return {};
  if (!get_available_channel()) return {};
  if (soundNames.empty()) return {};
  return play_sound(sounds, choice(soundNames));
}

void play_bgm(const std::string& musicFile) {
  Mixer::get_instance().play_music(musicFile, VolumeService::get_instance().get_bgm_volume());
}

std::optional<int> get_available_channel() { return Mixer::get_instance().available_channel(); }

}  // namespace brannock
