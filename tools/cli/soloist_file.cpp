#include "tools/cli/soloist_file.h"

#include <sndfile.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <vector>

#include "tools/import/audio_import.h"

SoloistFile::~SoloistFile() {
  if (!temporary_.empty()) ::unlink(temporary_.c_str());
  if (!folder_.empty()) ::rmdir(folder_.c_str());
}

bool SoloistFile::prepare(const std::string& path, std::string* device_path, std::string* failure) {
  *device_path = path;
  if (path.empty() || path.ends_with(".48k") || path.ends_with(".raw")) return true;  // headerless, 48 kHz
  SF_INFO info{};
  SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
  if (!f) {
    *failure = "couldn't read the soloist's recording " + path + ": " + sf_strerror(nullptr);
    return false;
  }
  sf_close(f);
  if (info.samplerate == DEVICE_RATE) return true;

  std::vector<float> samples = read_audio_48k_mono(path);
  // The device reads a 48 kHz file at the engine's full scale of one half;
  // the same sound at another rate comes in at the same level.
  for (float& x : samples) x *= 0.5f;
  std::error_code ec;
  std::string folder = (std::filesystem::temp_directory_path(ec) / "tembrook-soloist-XXXXXX").string();
  if (!::mkdtemp(folder.data())) {
    *failure = "couldn't make a temporary folder to convert " + path + " to 48 kHz";
    return false;
  }
  folder_ = folder;
  temporary_ = folder + "/soloist.48k";
  write_raw16(temporary_, samples);
  converted_from_hz = info.samplerate;
  *device_path = temporary_;
  return true;
}
