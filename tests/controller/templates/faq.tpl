<!-- test page -->
[[Page]]faq[[/]]
[[UserName]]{UserName}[[/]]
[[IsLogin]]{if IsLogin}yes{else IsLogin}no{end IsLogin}[[/]]
[[IsMatchStart]]{if IsMatchStart}yes{else IsMatchStart}no{end IsMatchStart}[[/]]
[[IsAdmin]]{if IsAdmin}yes{else IsAdmin}no{end IsAdmin}[[/]]
<!-- The block below is left open on purpose: filling it makes the template
     engine log a warning while the page is served, which shows the
     visitor's name in the log line. -->
{ifnot IsMatchStart}open block
