<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>Help · Orvak Judge</title>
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
<a href="/faq" aria-current="page"><svg width="17" height="17" viewBox="0 0 24 24" fill="none" stroke="currentColor" stroke-width="2" stroke-linecap="round" stroke-linejoin="round" aria-hidden="true"><circle cx="12" cy="12" r="9"/><path d="M9.6 9.2a2.5 2.5 0 1 1 3.4 2.3c-.7.3-1 .8-1 1.6M12 16.8v.2"/></svg>Help</a>
</nav>
</header>
<main class="content">
<div class="page-head"><h1>Help</h1>{if IsLogin}<span class="badge">Signed in: {UserName}</span>{end IsLogin}</div>

<section class="card">
<h2>Verdicts</h2>
<p>The status list shows every submission with one of these results:</p>
<ul class="legend">
<li><span class="result" data-color="#909090" style="color:#909090">Waiting</span> received, waiting in the queue</li>
<li><span class="result" data-color="#909090" style="color:#909090">Preparing</span> / <span class="result" data-color="#909090" style="color:#909090">Compiling</span> / <span class="result" data-color="#909090" style="color:#909090">Running</span> being judged</li>
<li><span class="result" data-color="green" style="color:green">Accepted</span> accepted: every test passed</li>
<li><span class="result" data-color="red" style="color:red">Wrong answer</span> wrong answer</li>
<li><span class="result" data-color="red" style="color:red">Presentation error</span> presentation error: right answer, wrong spaces or line breaks</li>
<li><span class="result" data-color="orange" style="color:orange">Time limit exceeded</span> time limit exceeded</li>
<li><span class="result" data-color="orange" style="color:orange">Memory limit exceeded</span> memory limit exceeded</li>
<li><span class="result" data-color="orange" style="color:orange">Runtime error</span> runtime error: the program crashed</li>
<li><span class="result" data-color="orange" style="color:orange">Compile error</span> compilation error</li>
<li><span class="result" data-color="#909090" style="color:#909090">Test data error</span> test data error: please tell the organisers</li>
<li><span class="result" data-color="cyan4" style="color:darkcyan">Requirements not met</span> the program breaks the rules of the problem</li>
</ul>
</section>

<section class="card faq">
<h2>Rules and tips</h2>
<dl>
<dt>How does a program read and write?</dt>
<dd>From standard input to standard output; open no files and print no prompts.</dd>
<dt>Which languages can I use?</dt>
<dd>The "Language" list of a problem names the languages of this match; choose the one your source code is written in.</dd>
<dt>Why was my submission refused as "too many submissions"?</dt>
<dd>Submissions must be some time apart; the page says how many seconds. Your program stays in the problem page: go back and submit again a little later.</dd>
<dt>How are the standings ranked?</dt>
<dd>In the ACM mode by problems solved, most first; then by time, least first; then by the earlier last solve; entries equal in all three share a rank. The time is, over the solved problems, the minute of the solve (from the start of the match) plus {PenaltyMinutes} minutes per wrong try before it; tries after the solve and problems not solved add nothing, and a compile error {if CompileErrorCounts}counts{else CompileErrorCounts}does not count{end CompileErrorCounts} as a wrong try. Other modes rank by the sum of the best score of each problem. Only submissions from the start to the end of the match count; the administrator is never ranked.</dd>
<dt>Why can I not see my results?</dt>
<dd>In the NOI (OI) mode results and standings are withheld while the match runs and published when it is over.</dd>
{if IsMatchStart}
<dt>Has the match started?</dt>
<dd>Yes, the match is running.</dd>
{else IsMatchStart}
<dt>When does the match start?</dt>
<dd>When the organisers start it; "Match" in the side panel shows whether it runs and for how long.</dd>
{end IsMatchStart}
{if IsAdmin}
<dt>How do the organisers start a match?</dt>
<dd>Logged in as the administrator, click "Start match" under "Match control" in the side panel, and "End match" to end it.</dd>
{end IsAdmin}
</dl>
</section>
</main>
<footer class="foot">Orvak Judge · Programming contest</footer>
</body>
</html>
