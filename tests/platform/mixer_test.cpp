// What the mixer sets, planned from the controls that cards describe; the
// device choice kept in "drivers"; and the alsa calls against a card where
// the machine has one.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/audio/alsa_mixer.h"
#include "platform/audio/device_choice.h"
#include "tests/support/test_support.h"

namespace {

// An onboard codec's simple controls as alsa-lib lists them: note "Mic",
// a playback volume that would put the microphone on the speakers.
std::vector<MIXER_CONTROL> onboard_card() {
  std::vector<MIXER_CONTROL> c(7);
  c[0].name = "Master", c[0].playback_volume = c[0].playback_switch = true, c[0].playback_max = 87;
  c[1].name = "PCM", c[1].playback_volume = true, c[1].playback_max = 255;
  c[2].name = "Mic", c[2].playback_volume = c[2].playback_switch = true, c[2].playback_max = 31;
  c[3].name = "Mic Boost", c[3].playback_volume = true, c[3].playback_max = 3;
  c[4].name = "Capture", c[4].capture_volume = c[4].capture_switch = true, c[4].capture_max = 63;
  c[5].name = "Internal Mic Boost", c[5].playback_volume = true, c[5].playback_max = 3;
  c[6].name = "Digital", c[6].capture_volume = true, c[6].capture_min = -20, c[6].capture_max = 100;
  return c;
}

// A USB microphone: one capture control, with a boost of its own.
std::vector<MIXER_CONTROL> usb_microphone() {
  std::vector<MIXER_CONTROL> c(2);
  c[0].name = "Mic", c[0].capture_volume = c[0].capture_switch = true, c[0].capture_max = 127;
  c[1].name = "Mic boost", c[1].capture_volume = true, c[1].capture_min = 0, c[1].capture_max = 2;
  return c;
}

std::string text(const std::vector<MIXER_SETTING>& plan) {
  std::string s;
  const char* field[] = {"capture", "capture switch", "playback", "playback switch"};
  for (const MIXER_SETTING& m : plan)
    s += m.name + " " + field[static_cast<int>(m.field)] + " " + std::to_string(m.value) + "; ";
  return s;
}

}  // namespace

TEST(MixerPlan, SetsTheMicrophonesCaptureAndMutesItOnlyAtZero) {
  EXPECT_EQ(text(mic_volume_plan(onboard_card(), 0.5f)), "Capture capture 32; Capture capture switch 1; Digital capture 40; ");
  EXPECT_EQ(text(mic_volume_plan(onboard_card(), 0.0f)), "Capture capture 0; Capture capture switch 0; Digital capture -20; ");
  // trunc(0.999 x 100) = 99 %.
  EXPECT_EQ(text(mic_volume_plan(usb_microphone(), 0.999f)), "Mic capture 126; Mic capture switch 1; ");
}

TEST(MixerPlan, PutsEveryBoostAtItsMinimum) {
  EXPECT_EQ(text(boost_plan(onboard_card())), "Mic Boost playback 0; Internal Mic Boost playback 0; ");
  EXPECT_EQ(text(boost_plan(usb_microphone())), "Mic boost capture 0; ");
}

TEST(MixerPlan, SetsTheOutputThroughPcmWithTheMasterFullyUp) {
  EXPECT_EQ(text(out_volume_plan(onboard_card(), 1.0f)),
            "Master playback 87; Master playback switch 1; PCM playback 255; ");
  EXPECT_EQ(text(out_volume_plan(onboard_card(), 0.5f)),
            "Master playback 87; Master playback switch 1; PCM playback 127; ");
  std::vector<MIXER_CONTROL> master_only = onboard_card();
  master_only.erase(master_only.begin() + 1);
  EXPECT_EQ(text(out_volume_plan(master_only, 0.5f)), "Master playback 43; Master playback switch 1; ");
  EXPECT_TRUE(out_volume_plan(usb_microphone(), 1.0f).empty());
}

TEST(MixerPlan, FindsTheCardBehindADevice) {
  struct Case {
    const char* device;
    const char* mixer;
  };
  for (const Case c : {Case{"ALSA: HDA Intel PCH: ALC892 Analog (hw:0,0)", "hw:0"},
                       Case{"ALSA: USB Audio CODEC: USB Audio (hw:2,0)", "hw:2"},
                       Case{"ALSA: pipewire", "default"}, Case{"ALSA: default", "default"},
                       Case{"JACK Audio Connection Kit: system", "default"}})
    EXPECT_EQ(mixer_for_device(c.device), c.mixer) << c.device;
}

// Against the machine's first card: its capture volumes set as planned,
// then put back; a machine without a card says so.
TEST(MixerOnACard, SetsTheCaptureVolumesItPlannedAndPutsThemBack) {
  std::vector<MIXER_CONTROL> before;
  if (!read_mixer_controls("hw:0", &before)) GTEST_SKIP() << "no sound card on this machine: the alsa calls are skipped";
  std::vector<MIXER_SETTING> planned, restore;
  for (const MIXER_SETTING& s : mic_volume_plan(before, 0.5f))
    if (s.field == MIXER_FIELD::CAPTURE_VOLUME) planned.push_back(s);
  if (planned.empty()) GTEST_SKIP() << "the card hw:0 has no capture volume";
  for (const MIXER_CONTROL& c : before)
    if (c.capture_volume && !is_boost(c.name)) restore.push_back({c.name, MIXER_FIELD::CAPTURE_VOLUME, c.capture_value});
  EXPECT_TRUE(apply_mixer_plan("hw:0", planned, "test"));
  std::vector<MIXER_CONTROL> after;
  ASSERT_TRUE(read_mixer_controls("hw:0", &after));
  for (const MIXER_SETTING& s : planned)
    for (const MIXER_CONTROL& c : after)
      if (c.name == s.name) {
        EXPECT_EQ(c.capture_value, s.value) << c.name;
      }
  EXPECT_TRUE(apply_mixer_plan("hw:0", restore, "test"));
}

TEST(DeviceChoice, KeepsTheChoiceAndAsksAgainWhenTheListChanges) {
  TempDataRoot data;
  const std::vector<std::string> offered = offered_devices({"ALSA: USB Audio CODEC: USB Audio (hw:2,0)", "ALSA: pipewire"});
  EXPECT_EQ(offered.back(), FILE_DEVICE_ENTRY);
  EXPECT_FALSE(read_device_choice(drivers_path()).exists);
  ASSERT_TRUE(write_device_choice(drivers_path(), "ALSA: pipewire", offered));
  // The chosen entry, then the list without its last entry.
  EXPECT_EQ(read_text(data.root() + "drivers"),
            "ALSA: pipewire\nALSA: USB Audio CODEC: USB Audio (hw:2,0)\nALSA: pipewire\n");
  const DEVICE_CHOICE choice = read_device_choice(drivers_path());
  EXPECT_TRUE(choice_is_current(choice, offered));
  EXPECT_FALSE(choice_is_current(choice, offered_devices({"ALSA: pipewire"})));  // the interface unplugged
  EXPECT_FALSE(choice_is_current(choice, offered_devices({"ALSA: USB Audio CODEC: USB Audio (hw:1,0)",
                                                          "ALSA: pipewire"})));  // another name
}

TEST(DeviceChoice, PicksByNumberOrName) {
  const std::vector<std::string> offered =
      offered_devices({"ALSA: USB Audio CODEC: USB Audio (hw:2,0)", "ALSA: pipewire", "ALSA: pulse"});
  struct Case {
    const char* word;
    const char* chosen;  // null: refused
    const char* why;
  };
  const Case cases[] = {
      {"2", "ALSA: pipewire", ""},
      {"4", FILE_DEVICE_ENTRY, ""},
      {"ALSA: pulse", "ALSA: pulse", ""},
      {"usb audio", "ALSA: USB Audio CODEC: USB Audio (hw:2,0)", ""},
      {"5", nullptr, "there is no device 5 (the list has 4)"},
      {"0", nullptr, "there is no device 0 (the list has 4)"},
      {"ALSA", nullptr, "\"ALSA\" names 3 devices; say which"},
      {"firewire", nullptr, "no audio device is called \"firewire\""},
      // JACK asked for while its server is down: not "no such device".
      {"jack", nullptr, JACK_NOT_REACHABLE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word);
    std::string chosen, why;
    EXPECT_EQ(pick_device(c.word, offered, &chosen, &why), c.chosen != nullptr);
    EXPECT_EQ(c.chosen ? chosen : why, c.chosen ? c.chosen : c.why);
  }
}

// JACK wanted (named, or the choice kept) and none of its devices offered:
// the message names the server, whatever else there is or is not.
TEST(DeviceChoice, AMissingJackServerIsNamed) {
  const std::vector<std::string> cards = offered_devices({"ALSA: pipewire"});
  const std::vector<std::string> none = offered_devices({});
  const std::vector<std::string> with_jack = offered_devices({"JACK Audio Connection Kit: system"});
  EXPECT_EQ(missing_device_message("JACK Audio Connection Kit: system", none), JACK_NOT_REACHABLE);
  EXPECT_EQ(missing_device_message("jack", cards), JACK_NOT_REACHABLE);
  EXPECT_EQ(missing_device_message("", none), NO_DEVICE_MESSAGE);
  EXPECT_EQ(missing_device_message("ALSA: pipewire", none), NO_DEVICE_MESSAGE);
  EXPECT_FALSE(jack_unreachable("JACK Audio Connection Kit: system", with_jack));
}
