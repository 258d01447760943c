<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>Account and match · Orvak Judge</title>
<link rel="icon" href="/logo.svg" type="image/svg+xml">
<link rel="stylesheet" href="/style.css">
<script src="/judge.js" defer></script>
</head>
<body class="side" data-start="{DurationSeconds}" data-end="{EndMs}" data-now="{ServerNow}" data-notice="{NoticeId}" data-state="{if IsLogin}in{else IsLogin}out{end IsLogin}-{if IsMatchStart}running{else IsMatchStart}idle{end IsMatchStart}">
<div class="side-brand"><img src="/logo.svg" alt="" width="36" height="36"><span><b>Orvak Judge</b><small>Programming contest</small></span></div>

<section class="panel match">
<h2>Match</h2>
{if IsMatchStart}
<p class="match-state running"><span class="dot"></span>Match running</p>
{if HasEnd}
<p class="clock countdown" title="Time left">time left</p>
<p class="note match-times">Started {StartTime} · ends <b class="end-time">{EndTime}</b></p>
{else HasEnd}
<p class="clock" title="Time since the start">running</p>
<p class="note match-times">Started {StartTime} · no end time</p>
{end HasEnd}
{else IsMatchStart}
<p class="match-state"><span class="dot"></span>{if IsMatchOver}The match has ended{else IsMatchOver}No match running{end IsMatchOver}</p>
{if IsMatchOver}<p class="note last-start">Last match started {StartTime}</p>{end IsMatchOver}
{end IsMatchStart}
{if HasFreeze}<p class="note freeze{if IsFrozen} frozen{end IsFrozen}">{if IsFrozen}Standings frozen since {FreezeTime}{else IsFrozen}Standings freeze at {FreezeTime}{end IsFrozen}</p>{end HasFreeze}
</section>

{if HasNotices}
<section class="panel notices" aria-label="Announcements">
<h2>Announcements</h2>
<ul class="notice-list">
{loop notice}
<li><time>{notice.time}</time> <span>{notice.text}</span></li>
{end notice}
</ul>
</section>
{end HasNotices}

{if IsLogin}
<section class="panel account">
<h2>Signed in</h2>
<p class="who">{UserName}</p>
<p class="links">{ifnot IsAdmin}<a href="/status?id={UserName}" target="main">My submissions</a>{end IsAdmin}</p>
<form class="logout" method="post" action="/logout" target="_top"><button class="button ghost" type="submit">Log out</button></form>
</section>
{else IsLogin}
<form class="panel login" method="post" action="/check">
<h2>Log in</h2>
{if LoginFailed}<p class="form-error" role="alert">Wrong user name or password. Please enter the password again.</p>{end LoginFailed}
<label>User name <input type="text" name="username" required autocomplete="username" placeholder="User name" value="{LoginName}"></label>
<label>Password <input type="password" name="password" autocomplete="current-password" placeholder="Password"{if LoginFailed} autofocus{end LoginFailed}></label>
<button class="button" type="submit">Log in</button>
<p class="links"><a href="/reg" target="main">Create an account</a></p>
</form>
{end IsLogin}

{if IsAdmin}
<section class="panel admin">
<h2>Match control</h2>
{if HasControlMsg}<p class="control-msg" role="alert">{ControlMsg}</p>{end HasControlMsg}
{if IsMatchStart}
<form method="post" action="/left" class="button-row">
<button class="button stop" type="submit" name="endmatch" value="1" data-confirm="End the match now? The clock stops when the match ends.">End match</button>
<button class="button ghost" type="submit" name="startmatch" value="1" title="Restart the clock from now, with no end time" data-confirm="Restart the clock? Match time counts again from now; the time so far, the end time and the freeze are dropped.">Restart clock</button>
</form>
{else IsMatchStart}
<form method="post" action="/left" class="start-form">
<label>Length (minutes) <input type="number" name="length" min="1" max="43200" inputmode="numeric" placeholder="e.g. 180"></label>
<label>or ends at <input type="datetime-local" name="endat"></label>
<label>Freeze before the end (minutes) <input type="number" name="freeze" min="0" max="43200" inputmode="numeric" placeholder="no freeze"></label>
<button class="button go" type="submit" name="startmatch" value="1" data-confirm="Start the match? The clock starts now.">Start match</button>
</form>
{end IsMatchStart}
{if IsFrozen}
<form method="post" action="/left">
<button class="button ghost" type="submit" name="unfreeze" value="1" data-confirm="Lift the freeze? Contestants see the live standings at once.">Lift the freeze</button>
</form>
{end IsFrozen}
<form method="post" action="/left" class="notice-form">
<label>Announcement <textarea name="notice" rows="2" maxlength="500" required placeholder="Shown in every contestant's side panel"></textarea></label>
<button class="button" type="submit" name="announce" value="1">Post</button>
</form>
<p class="note">The match state is kept on the server and survives a restart.</p>
</section>
{end IsAdmin}
</body>
</html>
