/*
 * Encodes interleaved float samples as Ogg Vorbis and writes them to a file. Samples pass through
 * the encoder as blocks, then packets, then Ogg pages, and only finished pages reach the file. The
 * three header packets must go out before any audio. Failure to open the file, set up the encoder
 * or close the file is thrown as a runtime_error.
 */
#include "ogg_writer.hpp"

#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cstdio>
#include <stdexcept>

namespace soundgen {

void write_ogg(const std::string& path, const std::vector<float>& samples, int channels, float quality) {
  FILE* out = std::fopen(path.c_str(), "wb");
  if (!out) throw std::runtime_error("cannot write " + path);

  vorbis_info vi;
  vorbis_info_init(&vi);
  if (vorbis_encode_init_vbr(&vi, channels, sampleRate, quality) != 0) {
    std::fclose(out);
    throw std::runtime_error("vorbis encoder refused its settings");
  }
  vorbis_comment vc;
  vorbis_comment_init(&vc);
  vorbis_dsp_state vd;
  vorbis_block vb;
  vorbis_analysis_init(&vd, &vi);
  vorbis_block_init(&vd, &vb);
  ogg_stream_state os;
  ogg_stream_init(&os, 0x4d49524b);  // a fixed serial keeps the output reproducible

  auto write_page = [&](const ogg_page& og) {
    std::fwrite(og.header, 1, static_cast<size_t>(og.header_len), out);
    std::fwrite(og.body, 1, static_cast<size_t>(og.body_len), out);
  };

  ogg_packet header, comment, code;
  // Decoders need these three packets first. Flushing afterwards forces them out even if the page
  // is not full, so audio starts on a fresh page.
  vorbis_analysis_headerout(&vd, &vc, &header, &comment, &code);
  ogg_stream_packetin(&os, &header);
  ogg_stream_packetin(&os, &comment);
  ogg_stream_packetin(&os, &code);
  ogg_page og;
  while (ogg_stream_flush(&os, &og) != 0) write_page(og);

  // A frame holds one sample per channel: 8192 stereo samples are 4096 frames.
  const long frames = static_cast<long>(samples.size() / static_cast<size_t>(channels));
  const long chunk = 4096;
  long done = 0;
  bool eos = false;
  while (!eos) {
    long n = std::min(chunk, frames - done);
    if (n > 0) {
      float** buffer = vorbis_analysis_buffer(&vd, static_cast<int>(n));
      for (long i = 0; i < n; ++i) {
        for (int c = 0; c < channels; ++c) {
          // Frame 5 of the right channel in stereo is sample 5 * 2 + 1 = 11. Clamping keeps
          // overshoots within full scale.
          buffer[c][i] = std::clamp(samples[static_cast<size_t>((done + i) * channels + c)], -1.0f, 1.0f);
        }
      }
      vorbis_analysis_wrote(&vd, static_cast<int>(n));
      done += n;
    } else {
      // Writing zero frames tells the encoder that the input is over, so it can release what it
      // still holds and mark the last packet. The outer loop ends only when the page with that
      // mark is written.
      vorbis_analysis_wrote(&vd, 0);
    }
    // One chunk may yield no block or several, so each stage is drained before more samples go in.
    while (vorbis_analysis_blockout(&vd, &vb) == 1) {
      vorbis_analysis(&vb, nullptr);
      vorbis_bitrate_addblock(&vb);
      ogg_packet op;
      while (vorbis_bitrate_flushpacket(&vd, &op)) {
        ogg_stream_packetin(&os, &op);
        while (!eos && ogg_stream_pageout(&os, &og) != 0) {
          write_page(og);
          if (ogg_page_eos(&og)) eos = true;
        }
      }
    }
  }

  ogg_stream_clear(&os);
  vorbis_block_clear(&vb);
  vorbis_dsp_clear(&vd);
  vorbis_comment_clear(&vc);
  vorbis_info_clear(&vi);
  // Buffered bytes may only be written at this point, so a full disk can first show up here.
  if (std::fclose(out) != 0) throw std::runtime_error("cannot finish " + path);
}

}  // namespace soundgen
