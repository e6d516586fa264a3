// Program arguments.
#include "runtime/command_line.h"

#include <charconv>

#include "runtime/text.h"

namespace quarrigan {

namespace {

bool TakeValue(const std::string& argument, const std::string& name, std::string& value) {
  const std::string prefix = name + "=";
  if (argument.rfind(prefix, 0) != 0) return false;
  value = argument.substr(prefix.size());
  return true;
}

std::optional<int> ParseDescriptor(const std::string& text) {
  int value = -1;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc{} || end != text.data() + text.size() || value < 0) return std::nullopt;
  return value;
}

}  // namespace

LaunchOptions ParseLaunchOptions(const std::vector<std::string>& arguments) {
  LaunchOptions options;
  std::size_t index = 0;
  for (; index < arguments.size(); ++index) {
    const std::string& argument = arguments[index];
    if (argument.rfind("--", 0) != 0) break;
    std::string value;
    if (argument == "--stdio") {
      options.standardStreams = true;
    } else if (argument == "--telnet") {
      options.telnet = true;
    } else if (argument == "--utf8") {
      options.utf8 = true;
    } else if (argument == "--help") {
      options.help = true;
    } else if (argument == "--version") {
      options.version = true;
    } else if (argument == "--alias") {
      options.alias = true;
    } else if (argument == "--who") {
      options.who = true;
    } else if (argument == "--watch") {
      options.watch = true;
    } else if (TakeValue(argument, "--watch", value)) {
      options.watch = true;
      options.watchNode = value;
    } else if (argument == "--console=off") {
      options.console = false;
    } else if (TakeValue(argument, "--connect", value)) {
      options.connectAddress = value;
    } else if (TakeValue(argument, "--dropfile", value)) {
      options.dropFilePath = value;
    } else if (TakeValue(argument, "--socket", value)) {
      options.socketDescriptor = ParseDescriptor(value);
      if (!options.socketDescriptor) options.error = "bad descriptor in " + argument;
    } else if (TakeValue(argument, "--com1", value)) {
      options.com1Device = value;
    } else if (TakeValue(argument, "--com2", value)) {
      options.com2Device = value;
    } else {
      options.error = "unknown option " + argument;
    }
  }
  std::string words;
  for (; index < arguments.size(); ++index) {
    if (!words.empty()) words += ' ';
    words += arguments[index];
  }
  options.commandLine = Capitals(TrimLeft(words));
  return options;
}

std::string LaunchUsage() {
  return "usage: quarrigan [--socket=N | --stdio] [--telnet] [--utf8] [--com1=PATH] "
         "[--com2=PATH] WORDS...\n"
         "  WORDS: LOCAL to play on this console; any other words for a caller from the board.\n";
}

}  // namespace quarrigan
