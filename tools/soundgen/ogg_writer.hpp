// Writes mono or stereo float samples as OGG Vorbis, the same bytes every time.
#pragma once

#include <string>
#include <vector>

namespace soundgen {

constexpr int sampleRate = 44100;

// `samples` are interleaved when `channels` is 2; values in [-1, 1]. Throws on failure.
void write_ogg(const std::string& path, const std::vector<float>& samples, int channels, float quality = 0.4f);

}  // namespace soundgen
