// Real-time: the classifiers allocate nothing, take no lock, touch no disk.
//
// The state classes of the two features: which leaf probability of a token
// applies to a graph state. Any kind outside the graph's six stops the
// program.
#pragma once

// Energy: rest (0) or sounding (1).
int energy_signature(int position, int note, const float* accomp_spectrum, int kind,
                              int pitch, int prev_pitch, const void* accomp_notes, float onset_age,
                              int index);

// Bang/slope: the entry kind, and for note and rest states whether the
// accompaniment struck within 128 ms (classes 7 and 8 are never used).
int bang_signature(int position, int note, const float* accomp_spectrum, int kind, int pitch,
                   int prev_pitch, const void* accomp_notes, float onset_age, int index);
