// The audio files a performance streams: the soloist as captured (".48k")
// and the orchestra as played (".48o"). The callback pushes them block by
// block into the io buffers' rings; the io thread alone writes them to the
// disk, and reads the synthetic performance's soloist ahead. This is the one
// place that opens, writes and closes them.
//
// Opening and closing happen while no producer runs: before the device
// starts, and after it has stopped (performance.devices_stopped).
#pragma once

// A live take's rings: ".48k" when the 48 kHz setting keeps it, and ".48o".
// False after "vcode couldn't open %s"; nothing is left open then.
bool open_take_streams(bool keep_48k);

// The synthetic performance's soloist read ahead from the take's ".48k";
// false when it has none (its 8 kHz recording is brought back instead).
bool open_synthetic_soloist();

// The io thread's turn: writes every queued block and tops up the read-ahead.
// A failed write ends the performance with "disk output failure".
void write_take_streams();

// Writes what is still queued, then closes the files (a take is never
// silently shortened); a failure ends the performance as above.
void close_take_streams();

// The io thread: writes behind the callback until the devices have
// stopped, then closes the files; drains the callback's log lines.
void io_thread();
