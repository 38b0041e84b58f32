#include "formats/content_lines.h"

#include "text/utf8.h"

namespace kalvo::db {

std::string Upper(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return upper;
}

std::string Lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

ContentLines UnfoldContentLines(std::string_view bytes, bool soft_breaks) {
  ContentLines read;
  bytes = WithoutByteOrderMark(bytes);
  int number = 0;
  std::size_t start = 0;
  // The first ':' of the last line and whether that line is a quoted-printable property, whose
  // value goes on in the next line after a soft line break, an '=' at its end (vCard 2.1).
  std::size_t colon = std::string::npos;
  bool quoted_printable = false;
  while (start < bytes.size()) {
    std::size_t end = bytes.find_first_of("\r\n", start);
    if (end == std::string_view::npos) end = bytes.size();
    std::string_view line = bytes.substr(start, end - start);
    start = end + (bytes.substr(end, 2) == "\r\n" ? 2 : 1);  // CR LF, or a lone CR or LF
    ++number;
    auto refuse = [&](std::string why) {
      read.ErrorLine = number;
      read.Error = std::move(why);
      read.Lines.clear();
      return read;
    };
    if (line.size() > kMaxContentLine) {
      return refuse("a line of " + std::to_string(line.size()) + " bytes; no line of an address book or calendar is "
                    "longer than " + std::to_string(kMaxContentLine) + " bytes");
    }
    for (char c : line) {
      if ((static_cast<unsigned char>(c) < 0x20 && c != '\t') || c == 0x7F) {
        return refuse("the control character " + ControlName(std::string_view(&c, 1)) + ", which no content line holds");
      }
    }
    bool folded = !line.empty() && (line.front() == ' ' || line.front() == '\t') && !read.Lines.empty();
    bool soft = soft_breaks && quoted_printable && read.Lines.back().Text.back() == '=';
    std::size_t from = read.Lines.empty() ? 0 : read.Lines.back().Text.size();
    if (soft) {
      read.Lines.back().Text.pop_back();  // the '=' of the soft line break
      from -= 1;
      read.Lines.back().Text.append(line);
    } else if (folded) {
      read.Lines.back().Text.append(line.substr(1));
    } else if (!line.empty()) {
      read.Lines.push_back({number, std::string(line)});
      colon = std::string::npos;
      quoted_printable = false;
      from = 0;
    } else {
      continue;
    }
    std::string& text = read.Lines.back().Text;
    if (text.size() > kMaxContentLine) {
      return refuse("a folded line of more than " + std::to_string(kMaxContentLine) + " bytes");
    }
    // Its name and parameters, once they are all there: only what was added is looked through, so
    // that a line folded a million times is read in one pass.
    if (soft_breaks && colon == std::string::npos && (colon = text.find(':', from)) != std::string::npos) {
      quoted_printable = Upper(std::string_view(text).substr(0, colon)).find("QUOTED-PRINTABLE") != std::string::npos;
    }
  }
  return read;
}

bool ParseProperty(std::string_view line, Property& property) {
  property = {};
  // The name and the parameters end at the first ':' that is not inside a quoted parameter value.
  bool quoted = false;
  std::size_t colon = std::string_view::npos;
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '"') quoted = !quoted;
    if (line[i] == ':' && !quoted) {
      colon = i;
      break;
    }
  }
  if (colon == std::string_view::npos || colon == 0) return false;
  property.Value = std::string(line.substr(colon + 1));
  std::string_view head = line.substr(0, colon);
  std::vector<std::string_view> parts;
  quoted = false;
  std::size_t from = 0;
  for (std::size_t i = 0; i < head.size(); ++i) {
    if (head[i] == '"') quoted = !quoted;
    if (head[i] == ';' && !quoted) {
      parts.push_back(head.substr(from, i - from));
      from = i + 1;
    }
  }
  parts.push_back(head.substr(from));
  std::string name = Upper(parts.front());
  std::size_t dot = name.rfind('.');
  if (dot != std::string::npos) {
    property.Group = name.substr(0, dot);
    name = name.substr(dot + 1);
  }
  if (name.empty()) return false;
  property.Name = name;
  for (std::size_t i = 1; i < parts.size(); ++i) {
    std::size_t equals = parts[i].find('=');
    if (equals == std::string::npos) {
      property.Params.emplace_back("", Upper(parts[i]));
      continue;
    }
    std::string_view value = parts[i].substr(equals + 1);
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
    property.Params.emplace_back(Upper(parts[i].substr(0, equals)), std::string(value));
  }
  return true;
}

std::string ParamOf(const Property& property, std::string_view name) {
  for (const auto& [key, value] : property.Params) {
    if (key == name) return value;
  }
  return "";
}

bool HasBareParam(const Property& property, std::string_view value) {
  for (const auto& [key, param] : property.Params) {
    if (Upper(param) == value) return true;
  }
  return false;
}

}  // namespace kalvo::db
