// The callback model and the performance threads on the file device, with
// a hand-made one-note score and a synthetic orchestra: the level rule, the
// regrouping of device buffers, the live lock, the user's stop.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <thread>
#include <vector>

#include "engine/audio/audio_state.h"
#include "engine/audio/hop_routing.h"
#include "engine/audio/phase_vocoder.h"
#include "engine/audio/rate_control.h"
#include "engine/audio/wav_export.h"
#include "engine/core/clock.h"
#include "engine/core/log.h"
#include "engine/core/log_ring.h"
#include "engine/core/paths.h"
#include "engine/listening/follower.h"
#include "engine/performance/device_callback.h"
#include "engine/performance/live_performance.h"
#include "engine/performance/performance_state.h"
#include "engine/score/score_model.h"
#include "engine/score/writable_score.h"
#include "engine/takes/take_state.h"
#include "platform/audio/file_device.h"
#include "tests/support/test_support.h"

namespace {

constexpr double PI = 3.14159265358979;

// 10 s of silence at 48 kHz with one click: a few loud samples at `at`.
struct Clicks {
  std::vector<int16_t> samples;
  ORCHESTRA_SOURCE source;
  explicit Clicks(int64_t at, int64_t length = 10 * DEVICE_RATE) : samples(length) {
    for (int i = 0; i < 16; ++i) samples[at + i] = static_cast<int16_t>(20000 - 1000 * i);
    source.samples = samples.data();
    source.num_samples = static_cast<int64_t>(samples.size());
    source.num_hops = static_cast<int32_t>(samples.size() / VOCODER_HOP);
  }
};

// The first sample of `channel` (0 or 1) of a stereo WAV, from `from`, at
// half its loudest or more: where a click begins, however it was scaled.
int64_t click_in(const std::string& wav, int channel, int64_t from, int64_t to) {
  SF_INFO info{};
  SNDFILE* f = sf_open(wav.c_str(), SFM_READ, &info);
  if (!f || info.channels != 2) return -1;
  std::vector<float> frames(static_cast<size_t>(info.frames) * 2);
  sf_readf_float(f, frames.data(), info.frames);
  sf_close(f);
  to = std::min<int64_t>(to, info.frames);
  float peak = 0;
  for (int64_t i = from; i < to; ++i) peak = std::max(peak, std::fabs(frames[2 * i + channel]));
  for (int64_t i = from; i < to; ++i)
    if (peak > 0 && std::fabs(frames[2 * i + channel]) >= peak / 2) return i;
  return -1;
}

// White noise of a given peak, 16-bit, 10 s at 48 kHz.
struct NoiseOrchestra {
  std::vector<int16_t> samples;
  ORCHESTRA_SOURCE source;
  explicit NoiseOrchestra(int peak) : samples(10 * DEVICE_RATE) {
    std::mt19937 random(7);
    std::uniform_int_distribution<int> value(-peak, peak);
    for (auto& s : samples) s = static_cast<int16_t>(value(random));
    source.samples = samples.data();
    source.num_samples = static_cast<int64_t>(samples.size());
    source.num_hops = static_cast<int32_t>(samples.size() / VOCODER_HOP);
  }
};

class CallbackModel : public ::testing::Test {
 protected:
  void SetUp() override {
    static bool planned = false;
    if (!planned) vocoder_init();
    planned = true;
    performance_reset();
    rate_control_reset();
    score_reset();
    // Two accompaniment notes, 1 s and 8 s into the recording, waiting for
    // nobody: the orchestra plays from the first.
    writable_score.num_accomp = 2;
    writable_score.accomp[0].wholerat = RAT{0, 1};
    writable_score.accomp[0].orchestra_time = 1.0f;
    writable_score.accomp[1].wholerat = RAT{1, 1};
    writable_score.accomp[1].orchestra_time = 8.0f;
    fill_callback_operations(&ops);
    use_audio_device(&ops);
  }
  void TearDown() override {
    vocoder_set_source(nullptr);
    score_reset();
  }

  // The orchestra plays at rate 1, fading in, as the phase vocoder test has it.
  void play_freely(const ORCHESTRA_SOURCE* source, bool records) {
    rate_control.mode = PHASE_VOCODER_MODE;
    performance.cur_accomp = 0;
    rate_control.last_accomp = 0;
    writable_score.accomp[0].orchestra_time = 1e6f;  // never reached
    vocoder_reset();
    vocoder.gain = 0;
    vocoder_set_source(source);
    vocoder_set_sink(HOP_SINK{});
    hop_routing.mix = MIX_MODE{};
    downsampler_init(&audio.solo_downsampler);
    callback_device_reset(records);
  }

  AUDIO_DEVICE ops;
};

TEST_F(CallbackModel, OutputLevelIsTheMeanStepOverFullScale) {
  struct Case {
    const char* what;
    double amplitude;  // engine floats, full scale 0.5
    double hz;         // 24000: alternating samples
    double level;
  };
  const Case cases[] = {
      {"silence", 0, 1000, 0},
      // A sine's mean absolute step is 4 A f / rate.
      {"1 kHz sine", 0.25, 1000, 4 * 16384.0 * 1000 / 48000 / 32768},
      {"alternating", 0.1, 24000, 2 * 6553.0 * 1023 / 1024 / 32768},
  };
  for (const Case& c : cases) {
    std::vector<float> left(VOCODER_HOP), right(VOCODER_HOP);
    for (int i = 0; i < VOCODER_HOP; ++i)
      left[i] = right[i] = static_cast<float>(
          c.hz == 24000 ? (i % 2 ? -c.amplitude : c.amplitude) : c.amplitude * std::sin(2 * PI * c.hz * i / 48000));
    EXPECT_NEAR(output_level(left.data(), right.data(), VOCODER_HOP), c.level, 0.002) << c.what;
  }
}

TEST_F(CallbackModel, TooLoudAnOutputEndsThePerformanceWithCode2) {
  for (int peak : {800, 30000}) {
    SCOPED_TRACE(peak);
    performance_reset();
    NoiseOrchestra noise(peak);
    play_freely(&noise.source, false);
    std::vector<float> left(VOCODER_HOP), right(VOCODER_HOP);
    for (int hop = 0; hop < 200 && !performance.performance_interrupted; ++hop)
      device_process(nullptr, left.data(), right.data(), VOCODER_HOP);
    if (peak > 10000) {
      EXPECT_EQ(performance.performance_interrupted.load(), DEVICE_PROBLEM);
      EXPECT_STREQ(performance.status_text.load(), LEVEL_TOO_HIGH);
    } else {
      EXPECT_EQ(performance.performance_interrupted.load(), NOT_INTERRUPTED);
      EXPECT_GT(performance.callback.max_level.load(), 0.0f);  // it played
    }
  }
}

// Any device buffer size gives the same 1024-sample blocks: the same
// captured frames and the same output, one block behind.
TEST_F(CallbackModel, DeviceBuffersOfAnySizeGiveTheSameFramesAndOutput) {
  NoiseOrchestra noise(3000);
  std::vector<int16_t> mic(5 * DEVICE_RATE);
  for (size_t i = 0; i < mic.size(); ++i)
    mic[i] = static_cast<int16_t>(8000 * std::sin(2 * PI * (200 + 0.001 * i) * i / 48000));

  struct Run {
    std::vector<int16_t> captured;
    std::vector<float> left;
  };
  auto run = [&](int buffer) {
    play_freely(&noise.source, true);
    Run r;
    r.left.resize(mic.size());
    std::vector<float> right(buffer);
    for (size_t at = 0; at + buffer <= mic.size(); at += buffer)
      device_process(mic.data() + at, r.left.data() + at, right.data(), buffer);
    const int32_t written = performance.captured_8k.load();
    r.captured.assign(audio.recording.solo, audio.recording.solo + written);
    return r;
  };
  const Run reference = run(1024);
  ASSERT_GT(reference.captured.size(), 4u * 8000 - 512);
  for (int buffer : {64, 1000, 1536, 4096}) {
    SCOPED_TRACE(buffer);
    const Run other = run(buffer);
    const size_t frames = std::min(reference.captured.size(), other.captured.size());
    EXPECT_GT(frames, reference.captured.size() - 1000);
    EXPECT_TRUE(std::equal(other.captured.begin(), other.captured.begin() + frames, reference.captured.begin()));
    const size_t played = mic.size() - 4096;
    EXPECT_TRUE(std::equal(other.left.begin(), other.left.begin() + played, reference.left.begin()));
  }
  // The output lags the input by exactly one block: nothing in the first.
  for (int i = 0; i < VOCODER_HOP; ++i) ASSERT_EQ(reference.left[i], 0.0f);
  EXPECT_NE(reference.left[mic.size() / 2], 0.0f);
}

// Inside the callback the thread flushes denormals and logs through the
// ring; afterwards it is itself again (a test thread that ran the callback
// once must not log through the ring for good).
TEST_F(CallbackModel, TheCallbackMarksItsThreadOnlyWhileItRuns) {
  NoiseOrchestra noise(300);
  play_freely(&noise.source, false);
  rt_log_reset();
  // A target to steer by: set rate logs as it runs on the callback thread.
  post_target(NEW_TARGET{0, 1, 5.0f});
  log_capture_begin();
  std::thread callback([] {
    float left[VOCODER_HOP], right[VOCODER_HOP];
    device_process(nullptr, left, right, VOCODER_HOP);
    log_line("after the callback");
    volatile float tiny = 1e-38f;
    volatile float smaller = tiny * 1e-3f;  // a denormal unless flushed
    EXPECT_NE(smaller, 0.0f);
  });
  callback.join();
  const std::string direct = log_capture_text();
  EXPECT_NE(direct.find("after the callback"), std::string::npos);
  EXPECT_EQ(direct.find("t_real = "), std::string::npos);
  EXPECT_GE(rt_log_drain(), 1);
  EXPECT_NE(std::string(log_capture_text()).find("t_real = "), std::string::npos);
  log_capture_end();
}

// The whole live path on the file device: threads, lock, stop, take files.
class FileDevicePerformance : public CallbackModel {
 protected:
  void SetUp() override {
    CallbackModel::SetUp();
    take_reset();
    ASSERT_TRUE(select_player_piece("tester", "onenote"));
    vocoder_set_source(&noise.source);
  }
  PERFORMANCE_REQUEST request(FILE_DEVICE* device) {
    PERFORMANCE_REQUEST r;
    r.start_pos = RAT{0, 1};
    r.end_pos = RAT{1, 1};
    r.device = &device->ops;
    r.follow = false;  // the score has no solo part
    return r;
  }
  TempDataRoot root;
  NoiseOrchestra noise{300};
};

TEST_F(FileDevicePerformance, ASecondStartWhileOneRunsOnlyLogsLiveIsLocked) {
  FILE_DEVICE device;
  FILE_DEVICE_SETTINGS settings;
  settings.tail_secs = 2;  // two seconds of silence from the "microphone"
  settings.offset = 512;
  file_device_init(&device, settings);
  ASSERT_TRUE(begin_live_performance(request(&device)));
  const std::string first_take = take.name;
  log_capture_begin();
  EXPECT_FALSE(begin_live_performance(request(&device)));
  EXPECT_NE(std::string(log_capture_text()).find("live is locked"), std::string::npos);
  log_capture_end();
  EXPECT_EQ(take.name, first_take);

  const PERFORMANCE_END end = finish_performance(true, nullptr);
  file_device_close(&device);
  EXPECT_EQ(end.interrupted, NOT_INTERRUPTED);
  EXPECT_TRUE(end.kept);
  EXPECT_NEAR(end.frames, 2 / 0.032, 3);
  EXPECT_EQ(read_take_audio(take_file("raw")), end.frames);
  for (const char* ext : {"48k", "48o", "ork", "times"})
    EXPECT_FALSE(read_text(take_file(ext)).empty()) << ext;
  EXPECT_FALSE(performance.live_lock.load());  // released: the next start may run
  EXPECT_EQ(io_offset(), 512);                  // the device's offset, refreshed at frame 20
}

// The follower takes the device's latency off the onsets from the first
// frame: a soloist who begins the range plays before any later refresh,
// and an entry placed a latency late sets the orchestra's predictions late.
TEST_F(FileDevicePerformance, TheFollowerKnowsTheLatencyFromTheFirstFrame) {
  FILE_DEVICE device;
  FILE_DEVICE_SETTINGS settings;
  settings.tail_secs = 0.3f;  // ten frames or so
  settings.offset = 700;
  file_device_init(&device, settings);
  ASSERT_TRUE(begin_live_performance(request(&device)));
  const PERFORMANCE_END end = finish_performance(false, nullptr);
  file_device_close(&device);
  EXPECT_EQ(end.interrupted, NOT_INTERRUPTED);
  EXPECT_LT(end.frames, 20);
  EXPECT_EQ(follower.input_latency_48k, 700);
}

TEST_F(FileDevicePerformance, TheUsersStopKeepsTheTakeSoFar) {
  FILE_DEVICE device;
  FILE_DEVICE_SETTINGS settings;
  settings.tail_secs = 600;  // a microphone that would play on
  file_device_init(&device, settings);
  ASSERT_TRUE(begin_live_performance(request(&device)));
  while (device.device_samples.load() < 3 * DEVICE_RATE) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  stop_performance();
  const PERFORMANCE_END end = finish_performance(true, nullptr);
  file_device_close(&device);
  EXPECT_EQ(end.interrupted, STOPPED_BY_USER);
  EXPECT_TRUE(end.kept);
  EXPECT_GT(end.frames, 3 / 0.032 - 2);
  EXPECT_LT(end.frames, 60 / 0.032);  // it stopped, long before the microphone would have
  EXPECT_EQ(read_take_audio(take_file("raw")), end.frames);
}

TEST_F(FileDevicePerformance, ALoudOrchestraEndsTheRehearsalWithTheStatusText) {
  NoiseOrchestra loud(30000);
  vocoder_set_source(&loud.source);
  FILE_DEVICE device;
  FILE_DEVICE_SETTINGS settings;
  settings.tail_secs = 20;
  file_device_init(&device, settings);
  ASSERT_TRUE(begin_live_performance(request(&device)));
  const PERFORMANCE_END end = finish_performance(true, nullptr);
  file_device_close(&device);
  EXPECT_EQ(end.interrupted, DEVICE_PROBLEM);
  EXPECT_STREQ(end.status, LEVEL_TOO_HIGH);
  EXPECT_TRUE(end.kept);
  EXPECT_LT(end.frames, 10 / 0.032);
}

TEST_F(FileDevicePerformance, ASyntheticPerformancePlaysAnEarlierTakeToItsEnd) {
  // The earlier take: two seconds of a 440 Hz soloist.
  ASSERT_TRUE(select_take("onenote.007"));
  make_folders(take_folder());
  std::vector<int16_t> solo(2 * DEVICE_RATE);
  for (size_t i = 0; i < solo.size(); ++i) solo[i] = static_cast<int16_t>(4000 * std::sin(2 * PI * 440 * i / 48000));
  write_text(take_file("48k"), std::string(reinterpret_cast<const char*>(solo.data()), solo.size() * 2));
  audio.recording.frames = 0;

  FILE_DEVICE device;
  FILE_DEVICE_SETTINGS settings;
  settings.output = root.root() + "synthetic.wav";
  settings.offset = 0;
  file_device_init(&device, settings);
  ASSERT_TRUE(begin_synthetic_performance(request(&device)));
  EXPECT_FALSE(begin_synthetic_performance(request(&device)));  // locked
  const PERFORMANCE_END end = finish_performance(false, nullptr);
  file_device_close(&device);
  EXPECT_EQ(end.interrupted, NOT_INTERRUPTED);
  EXPECT_FALSE(end.kept);  // an earlier take is not written again
  EXPECT_NEAR(end.frames, 2 / 0.032, 2);

  // The room hears the take's soloist, one block late.
  std::vector<int16_t> heard;
  std::string error;
  ASSERT_TRUE(read_soloist_file(settings.output, &heard, &error)) << error;
  double correlation = 0, energy = 0;
  for (size_t i = VOCODER_HOP; i < std::min(heard.size(), solo.size()); ++i) {
    correlation += double(heard[i]) * solo[i - VOCODER_HOP];
    energy += double(solo[i - VOCODER_HOP]) * solo[i - VOCODER_HOP];
  }
  EXPECT_GT(correlation / energy, 0.1);
}

// Rehearsal after rehearsal on one device: the soloist's file is read once
// and kept while it stays as it was (each start from its own place in it),
// and read again once it is written anew.
TEST_F(FileDevicePerformance, TheSoloistsFileIsReadOnceForRehearsalsInTurn) {
  const std::string soloist = root.root() + "solo.48k";
  const auto write_secs = [&](int secs, int16_t value) {
    const std::vector<int16_t> samples(static_cast<size_t>(secs) * DEVICE_RATE, value);
    write_text(soloist, std::string(reinterpret_cast<const char*>(samples.data()), samples.size() * 2));
  };
  write_secs(2, 100);
  FILE_DEVICE device;
  const int16_t* first_read = nullptr;
  for (int64_t start : {int64_t{DEVICE_RATE}, int64_t{0}, int64_t{10 * DEVICE_RATE}}) {
    SCOPED_TRACE(start);
    FILE_DEVICE_SETTINGS settings;
    settings.soloist = soloist;
    settings.soloist_start = start;
    file_device_init(&device, settings);
    ASSERT_TRUE(device.ops.open_input(device.ops.context));
    if (!first_read) first_read = device.soloist.data();
    EXPECT_EQ(device.soloist.data(), first_read);  // not read again
    EXPECT_EQ(device.soloist.size(), size_t{2} * DEVICE_RATE);
    EXPECT_EQ(device.soloist_from, std::min<int64_t>(start, 2 * DEVICE_RATE));
    file_device_close(&device);
  }
  write_secs(3, 200);  // another recording under the same name
  FILE_DEVICE_SETTINGS settings;
  settings.soloist = soloist;
  file_device_init(&device, settings);
  ASSERT_TRUE(device.ops.open_input(device.ops.context));
  ASSERT_EQ(device.soloist.size(), size_t{3} * DEVICE_RATE);
  EXPECT_EQ(device.soloist[0], 200);
  file_device_close(&device);
}

// Which sample of the orchestra sounded with which of the soloist: the
// device's own recording of the room (the orchestra as heard, the soloist
// as played) is the truth. A click in each part must lie as far apart in
// the exported take as in the room, whatever the device's offset.
TEST_F(FileDevicePerformance, TheTakesTwoPartsPlayTogetherAsTheRoomHeardThem) {
  Clicks orchestra(3 * DEVICE_RATE);  // the orchestra starts near 1 s: heard near 2 s
  vocoder_set_source(&orchestra.source);
  const std::string soloist = root.root() + "clicks.48k";
  Clicks solo(DEVICE_RATE, 3 * DEVICE_RATE);
  write_text(soloist, std::string(reinterpret_cast<const char*>(solo.samples.data()), solo.samples.size() * 2));
  for (int offset : {2048, 700}) {
    SCOPED_TRACE(offset);
    FILE_DEVICE device;
    FILE_DEVICE_SETTINGS settings;
    settings.soloist = soloist;
    settings.output = root.root() + "room.wav";
    settings.offset = offset;
    file_device_init(&device, settings);
    ASSERT_TRUE(begin_live_performance(request(&device)));
    const PERFORMANCE_END end = finish_performance(true, nullptr);
    file_device_close(&device);
    ASSERT_TRUE(end.kept);
    const std::string exported = root.root() + "take.wav";
    ASSERT_TRUE(export_take_wav(take_folder(), take.name, exported, MIX_MODE{1, 0.5f, 1}, nullptr));

    // The soloist's click comes first, then the orchestra's; in the export
    // the soloist is on the left and the orchestra on the right.
    const int64_t room_solo = click_in(settings.output, 0, 0, DEVICE_RATE + DEVICE_RATE / 2);
    const int64_t room_orchestra = click_in(settings.output, 0, room_solo + 100, 4 * DEVICE_RATE);
    const int64_t take_solo = click_in(exported, 0, 0, 4 * DEVICE_RATE);
    const int64_t take_orchestra = click_in(exported, 1, 0, 4 * DEVICE_RATE);
    ASSERT_GT(room_solo, 0);
    ASSERT_GT(room_orchestra, room_solo);
    ASSERT_GT(take_solo, 0);
    EXPECT_EQ(take_orchestra - take_solo, room_orchestra - room_solo);
  }
}

}  // namespace
