// rlogin's start-up, taken byte by byte so that it can arrive in any pieces.
#include "runtime/rlogin_startup.h"

namespace quarrigan {

namespace {

const char* FieldName(int field) {
  switch (field) {
    case 1:
      return "client user";
    case 2:
      return "server user";
    default:
      return "terminal type";
  }
}

}  // namespace

void RloginStartupReader::Refuse(std::string reason) {
  state_ = State::kRefused;
  reason_ = std::move(reason);
}

std::size_t RloginStartupReader::Take(std::string_view bytes) {
  std::size_t taken = 0;
  while (state_ == State::kMore && taken < bytes.size()) {
    const auto byte = static_cast<unsigned char>(bytes[taken++]);
    if (field_ == 0) {
      // Anything but the empty string first is some other protocol (telnet, a browser).
      if (byte != 0) {
        Refuse("not an rlogin start-up");
      } else {
        field_ = 1;
      }
      continue;
    }
    if (byte == 0) {
      std::string* fields[] = {&startup_.clientUser, &startup_.serverUser, &startup_.terminal};
      *fields[field_ - 1] = std::move(text_);
      text_.clear();
      if (++field_ == 4) state_ = State::kDone;
      continue;
    }
    // A name is shown, logged and saved; a control byte in it is a forged or broken start-up.
    if (byte < 0x20 || byte == 0x7F) {
      Refuse(std::string("control byte in the ") + FieldName(field_));
    } else if (text_.size() == kFieldLimit) {
      Refuse(std::string("the ") + FieldName(field_) + " is longer than " +
             std::to_string(kFieldLimit) + " bytes");
    } else {
      text_ += static_cast<char>(byte);
    }
  }
  return taken;
}

}  // namespace quarrigan
