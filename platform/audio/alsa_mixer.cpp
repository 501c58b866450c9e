/*
 * Sets ALSA mixer levels in three steps. It reads a card's active simple elements into
 * MIXER_CONTROL records, turns them into a plan of MIXER_SETTING values for the mic, the boost or
 * the output, then applies the plan on a fresh handle, finding each element by name. MIXER closes
 * every handle it opened. mixer_startup turns boost down first, sets the output to full and then
 * sets the mic level. Failures are logged and leave volumes as they were.
 */
#include "platform/audio/alsa_mixer.h"

#include <alsa/asoundlib.h>

#include <algorithm>
#include <cmath>
#include <regex>

#include "engine/core/log.h"

namespace {

// Maps a share onto a range with rounding: lo 0, hi 31 and share 0.5 give lround(15.5) = 16.
long part_of(long lo, long hi, double share) { return lo + std::lround((hi - lo) * share); }

// Clamps to 0..1 and truncates: 0.999 gives 99 and 1.5 gives 100.
int percent_of(float fraction) { return static_cast<int>(std::clamp(fraction, 0.0f, 1.0f) * 100); }

// Matches the name exactly and skips a control of that name without a playback volume.
const MIXER_CONTROL* find(const std::vector<MIXER_CONTROL>& controls, const char* name) {
  for (const MIXER_CONTROL& c : controls)
    if (c.name == name && c.playback_volume) return &c;
  return nullptr;
}

struct MIXER {
  snd_mixer_t* handle = nullptr;
  ~MIXER() {
    if (handle) snd_mixer_close(handle);
  }
};

bool open_mixer(const std::string& name, MIXER* m) {
  // Each step runs only if the previous one succeeded; a handle opened before a later failure is
  // closed by MIXER's destructor.
  int e = snd_mixer_open(&m->handle, 0);
  if (e >= 0) e = snd_mixer_attach(m->handle, name.c_str());
  if (e >= 0) e = snd_mixer_selem_register(m->handle, nullptr, nullptr);
  if (e >= 0) e = snd_mixer_load(m->handle);
  if (e < 0) {
    log_line("no mixer for %s (%s): volumes left as they are", name.c_str(), snd_strerror(e));
    return false;
  }
  return true;
}

}  // namespace

// True when at least one setting was applied. An empty plan is refused before opening the mixer,
// which also covers a mixer that could not be read, since its controls list is then empty.
bool apply_mixer_plan(const std::string& mixer, const std::vector<MIXER_SETTING>& plan, const char* what) {
  if (plan.empty()) {
    log_line("%s: the mixer %s has no such control; nothing changed", what, mixer.c_str());
    return false;
  }
  MIXER m;
  if (!open_mixer(mixer, &m)) return false;
  int set = 0;
  for (const MIXER_SETTING& s : plan) {
    snd_mixer_selem_id_t* id;
    snd_mixer_selem_id_alloca(&id);
    snd_mixer_selem_id_set_name(id, s.name.c_str());
    snd_mixer_elem_t* elem = snd_mixer_find_selem(m.handle, id);
    // An element missing at apply time is skipped quietly and does not count as set.
    if (!elem) continue;
    int e = 0;
    switch (s.field) {
      case MIXER_FIELD::CAPTURE_VOLUME: e = snd_mixer_selem_set_capture_volume_all(elem, s.value); break;
      case MIXER_FIELD::CAPTURE_SWITCH: e = snd_mixer_selem_set_capture_switch_all(elem, static_cast<int>(s.value)); break;
      case MIXER_FIELD::PLAYBACK_VOLUME: e = snd_mixer_selem_set_playback_volume_all(elem, s.value); break;
      case MIXER_FIELD::PLAYBACK_SWITCH: e = snd_mixer_selem_set_playback_switch_all(elem, static_cast<int>(s.value)); break;
    }
    if (e < 0)
      log_line("%s: couldn't set %s on %s: %s", what, s.name.c_str(), mixer.c_str(), snd_strerror(e));
    else
      ++set, log_line("%s: %s = %ld", what, s.name.c_str(), s.value);
  }
  return set > 0;
}

namespace {

std::vector<MIXER_CONTROL> controls_of(const std::string& mixer) {
  std::vector<MIXER_CONTROL> controls;
  read_mixer_controls(mixer, &controls);
  return controls;
}

}  // namespace

bool is_boost(const std::string& name) {
  return name.find("Boost") != std::string::npos || name.find("boost") != std::string::npos;
}

// Boost controls are left to boost_plan. Fraction 0.004 gives percent 0, so the capture volume
// goes to its minimum and the capture switch off.
std::vector<MIXER_SETTING> mic_volume_plan(const std::vector<MIXER_CONTROL>& controls, float fraction) {
  const int percent = percent_of(fraction);
  std::vector<MIXER_SETTING> plan;
  for (const MIXER_CONTROL& c : controls) {
    if (is_boost(c.name)) continue;
    if (c.capture_volume)
      plan.push_back({c.name, MIXER_FIELD::CAPTURE_VOLUME, part_of(c.capture_min, c.capture_max, percent / 100.0)});
    if (c.capture_switch) plan.push_back({c.name, MIXER_FIELD::CAPTURE_SWITCH, percent > 0 ? 1 : 0});
  }
  return plan;
}

std::vector<MIXER_SETTING> boost_plan(const std::vector<MIXER_CONTROL>& controls) {
  std::vector<MIXER_SETTING> plan;
  for (const MIXER_CONTROL& c : controls) {
    if (!is_boost(c.name)) continue;
    // Boost is driven to its minimum on whichever of capture and playback volume the control has.
    if (c.capture_volume) plan.push_back({c.name, MIXER_FIELD::CAPTURE_VOLUME, c.capture_min});
    if (c.playback_volume) plan.push_back({c.name, MIXER_FIELD::PLAYBACK_VOLUME, c.playback_min});
  }
  return plan;
}

std::vector<MIXER_SETTING> out_volume_plan(const std::vector<MIXER_CONTROL>& controls, float fraction) {
  // In 255 steps, as the output volume always went.
  const double share = static_cast<int>(std::clamp(fraction, 0.0f, 1.0f) * 255) / 255.0;
  std::vector<MIXER_SETTING> plan;
  const MIXER_CONTROL* master = find(controls, "Master");
  const MIXER_CONTROL* pcm = find(controls, "PCM");
  if (master) {
    plan.push_back({master->name, MIXER_FIELD::PLAYBACK_VOLUME,
                    pcm ? master->playback_max : part_of(master->playback_min, master->playback_max, share)});
    if (master->playback_switch) plan.push_back({master->name, MIXER_FIELD::PLAYBACK_SWITCH, 1});
  }
  if (pcm) plan.push_back({pcm->name, MIXER_FIELD::PLAYBACK_VOLUME, part_of(pcm->playback_min, pcm->playback_max, share)});
  return plan;
}

std::string mixer_for_device(const std::string& device) {
  std::smatch m;
  // "ALSA: card (hw:2,0)" gives "hw:2"; a name without the prefix or without a trailing hw pair
  // gives "default".
  if (device.rfind("ALSA: ", 0) == 0 && std::regex_search(device, m, std::regex(R"(\(hw:(\d+),\d+\)$)")))
    return "hw:" + m[1].str();
  return "default";
}

bool read_mixer_controls(const std::string& mixer, std::vector<MIXER_CONTROL>* controls) {
  // Cleared first so a failed open leaves an empty list, which the plans turn into an empty plan.
  controls->clear();
  MIXER m;
  if (!open_mixer(mixer, &m)) return false;
  for (snd_mixer_elem_t* e = snd_mixer_first_elem(m.handle); e; e = snd_mixer_elem_next(e)) {
    if (!snd_mixer_selem_is_active(e)) continue;
    MIXER_CONTROL c;
    c.name = snd_mixer_selem_get_name(e);
    c.capture_volume = snd_mixer_selem_has_capture_volume(e);
    c.capture_switch = snd_mixer_selem_has_capture_switch(e);
    c.playback_volume = snd_mixer_selem_has_playback_volume(e);
    c.playback_switch = snd_mixer_selem_has_playback_switch(e);
    if (c.capture_volume) {
      snd_mixer_selem_get_capture_volume_range(e, &c.capture_min, &c.capture_max);
      // Only the front-left channel is read as the current value, even on a stereo control.
      snd_mixer_selem_get_capture_volume(e, SND_MIXER_SCHN_FRONT_LEFT, &c.capture_value);
    }
    if (c.playback_volume) {
      snd_mixer_selem_get_playback_volume_range(e, &c.playback_min, &c.playback_max);
      snd_mixer_selem_get_playback_volume(e, SND_MIXER_SCHN_FRONT_LEFT, &c.playback_value);
    }
    controls->push_back(c);
  }
  return true;
}

bool set_mic_volume(const std::string& mixer, float fraction) {
  return apply_mixer_plan(mixer, mic_volume_plan(controls_of(mixer), fraction), "set_mic_volume");
}

bool turn_off_mic_boost(const std::string& mixer) {
  return apply_mixer_plan(mixer, boost_plan(controls_of(mixer)), "turn_off_mic_boost");
}

bool set_out_volume(const std::string& mixer, float fraction) {
  return apply_mixer_plan(mixer, out_volume_plan(controls_of(mixer), fraction), "set_out_volume");
}

void mixer_startup(const std::string& mixer, float mic_fraction) {
  log_line("about to turn_off_mic_boost()");
  turn_off_mic_boost(mixer);
  log_line("about to set_out_volume()");
  // Fraction 1.0 gives share 1, so the output plan sets the maximum.
  set_out_volume(mixer, 1.0f);
  log_line("about to set_mic_volume(%f)", mic_fraction);
  set_mic_volume(mixer, mic_fraction);
}
