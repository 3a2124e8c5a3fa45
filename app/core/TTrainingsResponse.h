#pragma once

#include "app/core/TWorkoutRecording.h"

#include <functional>
#include <string>
#include <string_view>

class TCustomIpClient;

// Where the recorded workouts are served, read-only.
inline constexpr std::string_view TrainingsPrefix = "/Trainings/";

// Answers a request path below TrainingsPrefix from `recording` and closes the connection:
// "liste.json" with the history (TWorkoutRecording::ListJson), the name of a TCX file that the
// recording lists with that file as a download, and anything else with 404, which is logged as a
// file not found. Returns false, sending nothing, for a path elsewhere.
//
// A listed file that cannot be opened throws std::system_error before anything has been sent, as
// a static file does. Call on the thread that serves the connection; addLogEntry must be thread
// safe.
bool AnswerTrainingsPath(TCustomIpClient& client, std::string_view path,
                         const TWorkoutRecording& recording,
                         const std::function<void(const std::string&, int)>& addLogEntry);
