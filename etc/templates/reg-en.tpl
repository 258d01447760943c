<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>Register · Orvak Judge</title>
<link rel="icon" href="/logo.svg" type="image/svg+xml">
<link rel="stylesheet" href="/style.css">
<script src="/judge.js" defer></script>
</head>
<body class="page">
<header class="topbar">
<a class="brand" href="/" target="_top"><img src="/logo.svg" alt="" width="26" height="26"> Orvak Judge</a>
<nav class="mainnav" aria-label="Main navigation">
<a href="/problemset"><svg width="17" height="17" viewBox="0 0 24 24" fill="none" stroke="currentColor" stroke-width="2" stroke-linecap="round" stroke-linejoin="round" aria-hidden="true"><path d="M7 3h8l4 4v14H7z"/><path d="M15 3v4h4M10 12h6M10 16h6"/></svg>Problems</a>
<a href="/status"><svg width="17" height="17" viewBox="0 0 24 24" fill="none" stroke="currentColor" stroke-width="2" stroke-linecap="round" stroke-linejoin="round" aria-hidden="true"><path d="M3 12h4l3-8 4 16 3-8h4"/></svg>Status</a>
<a href="/standing"><svg width="17" height="17" viewBox="0 0 24 24" fill="none" stroke="currentColor" stroke-width="2" stroke-linecap="round" stroke-linejoin="round" aria-hidden="true"><path d="M5 21V11M12 21V4M19 21v-7"/></svg>Standings</a>
<a href="/faq"><svg width="17" height="17" viewBox="0 0 24 24" fill="none" stroke="currentColor" stroke-width="2" stroke-linecap="round" stroke-linejoin="round" aria-hidden="true"><circle cx="12" cy="12" r="9"/><path d="M9.6 9.2a2.5 2.5 0 1 1 3.4 2.3c-.7.3-1 .8-1 1.6M12 16.8v.2"/></svg>Help</a>
</nav>
</header>
<main class="content narrow">
<h1>Create an account</h1>
{if IsGet}
<form class="card register" method="post" action="/reg">
<label class="field">User name
<input type="text" name="user" required maxlength="32" autocomplete="username" value="{TypedName}">
<span class="hint">Up to 32 characters: letters, digits, underscores and Chinese characters; no spaces or punctuation.</span>
</label>
<label class="field">Password
<input type="password" name="pass" required autocomplete="new-password">
</label>
<label class="field">Confirm password
<input type="password" name="pass2" required autocomplete="new-password">
</label>
<button type="submit">Register</button>
</form>
{else IsGet}
{if IsError}
<div class="notice bad" role="alert"><h2>Registration failed</h2><p>{ErrorMsg}</p></div>
<form class="card register" method="post" action="/reg">
<label class="field">User name
<input type="text" name="user" required maxlength="32" autocomplete="username" value="{TypedName}">
<span class="hint">Up to 32 characters: letters, digits, underscores and Chinese characters; no spaces or punctuation.</span>
</label>
<label class="field">Password
<input type="password" name="pass" required autocomplete="new-password" autofocus>
</label>
<label class="field">Confirm password
<input type="password" name="pass2" required autocomplete="new-password">
</label>
<button type="submit">Try again</button>
</form>
{else IsError}
<div class="notice ok"><h2>Registered</h2><p>The account <b>{UserName}</b> has been created; you can now log in in the side panel.</p></div>
<p><a href="/problemset">Have a look at the problems</a></p>
{end IsError}
{end IsGet}
</main>
<footer class="foot">Orvak Judge · Programming contest</footer>
</body>
</html>
