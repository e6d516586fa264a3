// The telnet parser and the small set of options the door agrees to.
#include "runtime/posix/telnet_filter.h"

namespace quarrigan {
namespace {

// Receive() takes the range kWill to kDont for a verb with an option byte to come, so these four
// values must stay consecutive.
constexpr unsigned char kIac = 255;
constexpr unsigned char kDont = 254;
constexpr unsigned char kDo = 253;
constexpr unsigned char kWont = 252;
constexpr unsigned char kWill = 251;
constexpr unsigned char kSubnegotiationBegin = 250;
constexpr unsigned char kSubnegotiationEnd = 240;

constexpr unsigned char kBinary = 0;
constexpr unsigned char kEcho = 1;
constexpr unsigned char kSuppressGoAhead = 3;

constexpr char kCarriageReturn = '\r';

// Answer() consults these two only when the client asks to switch something on. BINARY is allowed
// one way: WILL BINARY is accepted with DO, while DO BINARY is refused with WONT.
bool WeWill(unsigned char option) { return option == kEcho || option == kSuppressGoAhead; }
bool TheyMay(unsigned char option) { return option == kSuppressGoAhead || option == kBinary; }

// The default can stand for DONT because the callers pass only the four verbs.
std::string VerbName(unsigned char verb) {
  switch (verb) {
    case kWill:
      return "WILL";
    case kWont:
      return "WONT";
    case kDo:
      return "DO";
    default:
      return "DONT";
  }
}

std::string OptionName(unsigned char option) {
  switch (option) {
    case kBinary:
      return "BINARY";
    case kEcho:
      return "ECHO";
    case kSuppressGoAhead:
      return "SUPPRESS-GO-AHEAD";
    case 24:
      return "TERMINAL-TYPE";
    case 31:
      return "NAWS";
    case 32:
      return "TERMINAL-SPEED";
    case 33:
      return "TOGGLE-FLOW-CONTROL";
    case 34:
      return "LINEMODE";
    case 36:
      return "ENVIRON";
    case 39:
      return "NEW-ENVIRON";
    default:
      return "option " + std::to_string(option);
  }
}

// The commands in `bytes`, each IAC VERB OPTION, by name.
std::string CommandNames(std::string_view bytes) {
  std::string names;
  // Steps over whole three-byte commands, as Command() builds them; an incomplete tail would be
  // left out.
  for (std::size_t i = 0; i + 2 < bytes.size(); i += 3) {
    if (!names.empty()) names += ", ";
    names += VerbName(static_cast<unsigned char>(bytes[i + 1])) + " " +
             OptionName(static_cast<unsigned char>(bytes[i + 2]));
  }
  return names;
}

void Command(std::string& out, unsigned char verb, unsigned char option) {
  out += static_cast<char>(kIac);
  out += static_cast<char>(verb);
  out += static_cast<char>(option);
}

}  // namespace

std::string TelnetFilter::Greeting() {
  std::string greeting;
  Command(greeting, kWill, kEcho);
  Command(greeting, kWill, kSuppressGoAhead);
  Command(greeting, kDo, kSuppressGoAhead);
  // Marking these as asked lets Answer() take the client's next DO or DONT, WILL or WONT for the
  // reply to this greeting and stay silent.
  ours_[kEcho] = Option::kAsked;
  ours_[kSuppressGoAhead] = Option::kAsked;
  theirs_[kSuppressGoAhead] = Option::kAsked;
  if (trace_ && trace_->On()) trace_->Line("telnet", "sent " + CommandNames(greeting));
  return greeting;
}

// The parser's place is kept in parse_, verb_ and afterCr_, so the input may be cut at any byte.
void TelnetFilter::Receive(std::string_view received, std::string& data, std::string& replies) {
  for (const char c : received) {
    const auto byte = static_cast<unsigned char>(c);
    switch (parse_) {
      case Parse::kData:
        if (byte == kIac) {
          parse_ = Parse::kCommand;
        } else if (afterCr_ && byte == 0) {
          // Clearing the flag drops one NUL only: CR NUL NUL gives CR NUL. A command between CR
          // and NUL leaves the flag set, so that NUL is still dropped.
          afterCr_ = false;
        } else {
          data += c;
          afterCr_ = c == kCarriageReturn;
        }
        break;
      case Parse::kCommand:
        // Going back to data is the default, which ends commands that carry no option; the
        // branches below override it where more bytes follow.
        parse_ = Parse::kData;
        if (byte == kIac) {
          data += c;
          afterCr_ = false;
        } else if (byte >= kWill && byte <= kDont) {
          verb_ = byte;
          parse_ = Parse::kOption;
        } else if (byte == kSubnegotiationBegin) {
          parse_ = Parse::kSubnegotiation;
        }
        break;
      case Parse::kOption:
        Negotiate(verb_, byte, replies);
        parse_ = Parse::kData;
        break;
      case Parse::kSubnegotiation:
        if (byte == kIac) parse_ = Parse::kSubnegotiationIac;
        break;
      case Parse::kSubnegotiationIac:
        // A doubled 255 returns to the subnegotiation, so in 255 255 240 the 240 is still payload
        // and does not end it.
        parse_ = byte == kSubnegotiationEnd ? Parse::kData : Parse::kSubnegotiation;
        break;
    }
  }
}

void TelnetFilter::Negotiate(unsigned char verb, unsigned char option, std::string& replies) {
  // The caller's string may already hold earlier answers; only what is appended after this point
  // is traced as the answer to this command.
  const std::size_t repliedBefore = replies.size();
  Answer(verb, option, replies);
  if (trace_ && trace_->On()) {
    const std::string answer = CommandNames(std::string_view(replies).substr(repliedBefore));
    trace_->Line("telnet", "received " + VerbName(verb) + " " + OptionName(option) + "; " +
                               (answer.empty() ? "no answer needed" : "answered " + answer));
  }
}

void TelnetFilter::Answer(unsigned char verb, unsigned char option, std::string& replies) {
  const bool aboutUs = verb == kDo || verb == kDont;
  const bool enable = verb == kDo || verb == kWill;
  Option& state = aboutUs ? ours_[option] : theirs_[option];
  const bool allowed = aboutUs ? WeWill(option) : TheyMay(option);
  const unsigned char yes = aboutUs ? kWill : kDo;
  const unsigned char no = aboutUs ? kWont : kDont;

  // A refusal leaves the state off, so a repeated request is refused again each time. Requests to
  // switch off never come here, since they cannot be refused.
  if (enable && !allowed) {
    Command(replies, no, option);
    return;
  }
  const Option before = state;
  state = enable ? Option::kOn : Option::kOff;
  // An answer to our own request, or a request for the state we are in, is not answered.
  if (before == Option::kAsked) return;
  // Here the state before was on or off. From off, DO ECHO differs and is answered WILL; a second
  // DO matches and gets nothing; a DONT then differs and is answered WONT.
  if ((before == Option::kOn) == enable) return;
  Command(replies, enable ? yes : no, option);
}

std::string TelnetFilter::Escape(std::string_view bytes) {
  std::string escaped;
  escaped.reserve(bytes.size());
  for (const char c : bytes) {
    escaped += c;
    // The cast matters where char is signed: byte 255 would then compare as -1 and never equal
    // kIac.
    if (static_cast<unsigned char>(c) == kIac) escaped += c;
  }
  return escaped;
}

}  // namespace quarrigan
