<!-- test page -->
[[Page]]index[[/]]
[[UserName]]{UserName}[[/]]
[[IsLogin]]{if IsLogin}yes{else IsLogin}no{end IsLogin}[[/]]
[[MainPage]]{MainPage}[[/]]
