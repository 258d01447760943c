<!-- test page -->
[[Page]]left[[/]]
[[UserName]]{UserName}[[/]]
[[DurationSeconds]]{DurationSeconds}[[/]]
[[IsLogin]]{if IsLogin}yes{else IsLogin}no{end IsLogin}[[/]]
[[IsMatchStart]]{if IsMatchStart}yes{else IsMatchStart}no{end IsMatchStart}[[/]]
[[IsAdmin]]{if IsAdmin}yes{else IsAdmin}no{end IsAdmin}[[/]]
[[LoginFailed]]{if LoginFailed}yes{else LoginFailed}no{end LoginFailed}[[/]]
[[LoginName]]{LoginName}[[/]]
