// Capacities of a set that the mission's lists share with the set itself.
#pragma once

constexpr int kMaxSetActors = 2000; // actors of one set (its list and its active list)
