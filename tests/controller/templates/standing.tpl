<!-- test page -->
[[Page]]standing[[/]]
[[UserName]]{UserName}[[/]]
[[IsLogin]]{if IsLogin}yes{else IsLogin}no{end IsLogin}[[/]]
[[IsMatchStart]]{if IsMatchStart}yes{else IsMatchStart}no{end IsMatchStart}[[/]]
[[IsAdmin]]{if IsAdmin}yes{else IsAdmin}no{end IsAdmin}[[/]]
[[sortUsers]]{sortUsers}[[/]]
[[IsAcm]]{if IsAcm}yes{else IsAcm}no{end IsAcm}[[/]]
