// The table segments DHT, DQT, DNL and DRI. Each parser is called right after
// its two marker bytes and consumes the whole segment.
#pragma once

namespace taviren::jpeg {

void parse_dht();
void parse_dqt();
void parse_dnl();
void parse_dri();

}  // namespace taviren::jpeg
