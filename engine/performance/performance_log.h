// Not real-time: after a performance, on the background worker.
//
// The performance's diagnostics kept beside the log ("log.txt" in the data
// root): how late each analysis frame was processed after its samples were
// in, and how far each accompaniment note sounded from where prediction
// wanted it.
#pragma once

#include <string>

// Appends both histograms for the current take to `path`, which is kept to
// about a megabyte (the part before is `path`.1). False when the file cannot
// be opened.
bool write_performance_histograms(const std::string& path);
