/*
 * Collects sound recipes in one list, wrapping a one-signal maker so that it too yields a Stereo,
 * with its second part empty.
 */
#include "catalogue.hpp"

#include <utility>

namespace soundgen {

void Catalogue::add(const std::string& path, std::function<Signal(Rng&)> make, ClipOptions options) {
  recipes_.push_back({path, options, [make = std::move(make)](Rng& rng) { return Stereo{make(rng), {}}; }});
}

void Catalogue::add_stereo(const std::string& path, std::function<Stereo(Rng&)> make, ClipOptions options) {
  recipes_.push_back({path, options, std::move(make)});
}

}  // namespace soundgen
