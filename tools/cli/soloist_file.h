// A soloist's recording for the file device, which reads 48 kHz alone: a
// recording at another rate is converted as import-take converts it, into a
// temporary ".48k" that goes when this does.
#pragma once

#include <string>

class SoloistFile {
 public:
  SoloistFile() = default;
  ~SoloistFile();
  SoloistFile(const SoloistFile&) = delete;
  SoloistFile& operator=(const SoloistFile&) = delete;

  // The file the device reads for `path`: `path` itself when the device
  // reads it as it is, else the converted copy (`converted_from_hz` then
  // says from what rate). False, with `failure`, when it cannot be read or
  // the copy cannot be written.
  bool prepare(const std::string& path, std::string* device_path, std::string* failure);
  int converted_from_hz = 0;

 private:
  std::string folder_, temporary_;
};
