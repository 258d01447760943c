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
<body class="side" data-start="{DurationSeconds}" data-state="{if IsLogin}in{else IsLogin}out{end IsLogin}-{if IsMatchStart}running{else IsMatchStart}idle{end IsMatchStart}">
<div class="side-brand"><img src="/logo.svg" alt="" width="36" height="36"><span><b>Orvak Judge</b><small>Programming contest</small></span></div>

<section class="panel match">
<h2>Match</h2>
{if IsMatchStart}
<p class="match-state running"><span class="dot"></span>Match running</p>
<p class="clock" title="Time since the start">running</p>
{else IsMatchStart}
<p class="match-state"><span class="dot"></span>No match running</p>
<p class="note last-start" hidden></p>
{end IsMatchStart}
</section>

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
{if IsMatchStart}
<form method="post" action="/left" class="button-row">
<button class="button stop" type="submit" name="endmatch" value="1" data-confirm="End the match now? The clock stops when the match ends.">End match</button>
<button class="button ghost" type="submit" name="startmatch" value="1" title="Restart the clock from now" data-confirm="Restart the clock? Match time counts again from now; the time so far is dropped.">Restart clock</button>
</form>
{else IsMatchStart}
<form method="post" action="/left">
<button class="button go" type="submit" name="startmatch" value="1">Start match</button>
</form>
{end IsMatchStart}
<p class="note">The match clock lasts only while this server runs.</p>
</section>
{end IsAdmin}
</body>
</html>
