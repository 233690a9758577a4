// The transcript's word on page commands that no result answered by the time their script
// line settled, so that an action that answers later, or never, is not taken for a hang.
#pragma once

#include <string>

namespace host {

// What became of a command that has no answer yet, where it changes the note.
enum class Unanswered {
  kUsual,          // as the action goes
  kHandedNothing,  // the action stopped before handing anything on
  kReplaced,       // a later command took the place this one's answer would have gone to
  kPageGone,       // the page that asked has gone, so no answer can reach it
};

// "(no answer yet to Service.action — ...)": what the plug-in class does instead of answering
// now, where it is known.
std::string unansweredNote(const std::string& call, const std::string& pluginClass,
                           Unanswered what = Unanswered::kUsual);

// Watches the Alipay plug-in's pay action, so that a pay that handed nothing to the Alipay
// library gets its own note. Once per process, after the application's classes are added.
void watchAlipayHandOvers();

// Prints a note for every command that went unanswered since the last call.
void reportUnansweredCommands();

}  // namespace host
