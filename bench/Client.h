// What every benchmark client does: time with a steady clock, send one
// scripting request over a connection and read its reply, and take the
// median and spread of a series of times.
#pragma once

#include <string>
#include <vector>

#include "app/Message.h"

// Seconds on the steady clock.
double Now();

// One request and its reply as a client makes them: flatten, send,
// receive, unflatten.
status_t RoundTrip(int Fd, const BMessage& Request, BMessage* Reply);
// Why the reply is not an answer with a "result" (or, for a request that
// answers with no result, not a success), or empty.
std::string Problem(status_t Status, const BMessage& Reply, bool NeedResult = true);

// The middle value, or -1 for none.
double Median(std::vector<double> Times);
// The value below which Share (0 to 1) of the times lie, or -1 for none.
double Percentile(std::vector<double> Times, double Share);
