#pragma once
// Plain words for the messages the document readers and value decoders
// throw, for the tools that tell a user what is wrong with a file. The
// readers keep their own texts (callers and logs compare them); a tool
// shows these. Header only, on std::string: the offline host, which keeps
// the framework out and hears only the module's alerts, uses the same
// table. Any thread; allocates.
#include <string>

// The reason in plain words for the first reader message found in text
// (an alert may quote one after its own words), or text itself when it
// holds none of them.
inline std::string ZDocumentErrorInPlainWords(const std::string& text) {
  static const struct {
    const char* Message;
    const char* Words;
  } known[] = {
      {"Not a terminated string for GetStringLength.", "the document is cut short: a name or text runs to its end"},
      {"Invalid buffer GetStringLength call.", "the document is cut short: it ends where a name or text should begin"},
      {"Data range not available.", "the document is cut short: a value or command runs past its end"},
      {"Unexpected ZBX end.", "the document is damaged: its end mark comes while an element is still open"},
      {"Incorrect ZBX ending.", "the document is damaged: it closes more elements than it opened"},
      {"Incorrect ZBX command identifier.", "the document is damaged: it holds a byte that is no ZBX command"},
      {"Unknown variant type.", "the document is damaged: a value has a type byte no reader knows"},
      {"Invalid character to be converted to a number.",
       "a value could not be read: it holds a character that is no hexadecimal digit"},
      {"No ending delimiter found.",
       "the document is cut short: a quoted value, a comment or a section runs to its end"},
      {"Invalid closing element name.", "an element is closed with another element's name"},
  };
  for (const auto& k : known)
    if (text.find(k.Message) != std::string::npos) return k.Words;
  // The text reader's syntax errors, which quote what they met.
  static const std::string syntax = "Invalid file contents. ";
  if (text.compare(0, syntax.size(), syntax) == 0) return "the document is not well-formed: " + text.substr(syntax.size());
  return text;
}

// The words for a document that ended with elements still open.
inline std::string ZOpenElementsInPlainWords(int open) {
  return "the document is cut short: it ends with " + std::to_string(open) +
         (open == 1 ? " element" : " elements") + " still open";
}
